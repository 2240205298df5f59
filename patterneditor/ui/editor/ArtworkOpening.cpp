#include "patterneditor/ui/editor/ArtworkOpening.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

std::function<void(const std::atomic<bool>&)>& ArtworkOpening::beforeRead()
{
    static std::function<void(const std::atomic<bool>&)> hook;
    return hook;
}

ArtworkOpening::Outcome ArtworkOpening::read(QWidget* parent, const QString& path, artwork::Record& out,
                                             QString* error, QString* warning)
{
    std::atomic<bool> cancel{false};
    std::atomic<qint64> done{0}, total{1};
    artwork::ReadControl control;
    control.cancel = &cancel;
    control.progress = [&](qint64 d, qint64 t) {
        done = d;
        total = std::max<qint64>(t, 1);
    };
    bool ok = false;
    QString why, extra;
    std::function<void(const std::atomic<bool>&)> hold = beforeRead();
    std::unique_ptr<QThread> worker(QThread::create([&] {
        if (hold)
            hold(cancel);
        ok = artwork::readFile(path, out, &why, &extra, control);
    }));

    QProgressDialog box(QObject::tr("Opening %1...").arg(QFileInfo(path).fileName()), QObject::tr("Cancel"), 0, 1000,
                        parent);
    box.setObjectName(QStringLiteral("artworkProgress"));
    box.setWindowTitle(QStringLiteral("Tessellan"));
    box.setWindowModality(Qt::WindowModal);
    box.setMinimumDuration(ShowAfter);
    box.setAutoClose(false);
    box.setAutoReset(false);
    QObject::connect(&box, &QProgressDialog::canceled, [&cancel] { cancel = true; });
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, &box, [&] { box.setValue(int(done * 1000 / total)); });

    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    tick.start();
    box.setValue(0);
    loop.exec();
    worker->wait();
    if (cancel)
        return Cancelled;
    if (!ok) {
        if (error)
            *error = why;
        return Failed;
    }
    if (warning)
        *warning = extra;
    return Read;
}
