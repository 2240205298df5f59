// The text dialog for the board canvas: new text from the text tool, and
// the text of a carving (its own text, or the text it is decorated with)
// for Edit Text and Decorate with Text.
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include "relief/pattern/Pattern.h"
#include "shell/mainwindow/MainForm.h"
#include "text/tool/TextCarving.h"
#include "text/ui/TextDialog.h"
#include "views/board/BoardWin.h"

#include <QPointer>

namespace {

// The dialog's preview is drawn by the canvas it runs over.
class CanvasTextHost : public TextToolHost
{
public:
    explicit CanvasTextHost(BoardWin* canvas)
        : m_canvas(canvas)
    {
    }
    void updateGL() override
    {
        if (m_canvas)
            m_canvas->updateGL();
    }
    void deferredTextMade(int) override
    {
        if (m_canvas && m_canvas->board())
            m_canvas->board()->render();
    }

private:
    QPointer<BoardWin> m_canvas;
};

} // namespace

bool MainForm::askText(const TextAsk& ask, Pattern* out)
{
    if (!out || !ask.canvas || !ask.board || ask.face < 0)
        return false;
    TextDialog* d = textDialog();
    d->glyphMode = false;
    d->pathPoints.clear();
    d->angle = 0;
    d->fitWidth = d->fitHeight = 0;
    Carving* c = ask.carving;
    const Pattern::Data* data = c && c->pattern.data && c->pattern.data->isText() ? c->pattern.data : nullptr;
    if (!c) {
        // New text: the placeholder at 96 points, straight, at the click.
        d->centerPixel = {ask.board, Face(ask.face), ask.x, ask.y};
        d->setText(TextDialog::s_defaultText);
        d->setArcDegrees(0);
        d->setPtSize(96);
    } else {
        Dim x = 0.0, y = 0.0, w = 0.0, h = 0.0;
        c->dimensions(&x, &y, &w, &h);
        d->centerPixel = {ask.board, Face(ask.face), x.value() + w.value() / 2, y.value() + h.value() / 2};
        if (ask.decoration) {
            // Text along the carving's outline.
            d->glyphMode = true;
            d->pathPoints = c->outlineSamples();
        } else {
            d->fitWidth = int(w.value());
            d->fitHeight = int(h.value());
            d->angle = c->currentAngle();
        }
        d->setText(data ? data->text : TextDialog::s_defaultText);
        if (data) {
            d->setFont(data->font);
            d->setMode(data->renderMode);
            d->setQt3Alignment(data->alignment);
            d->setPtSize(data->font.pointSize() > 0 && (!ask.decoration || c->decorated) ? data->font.pointSize()
                                                                                          : 96);
            d->setArcDegrees(ask.decoration ? 0 : data->arcDegrees);
            if (data->spacing.size() == data->text.size())
                d->spacing = data->spacing;
        } else {
            d->setPtSize(96);
            d->setArcDegrees(0);
        }
    }
    CanvasTextHost host(ask.canvas);
    const int accepted = d->exec(&host);
    ask.canvas->updateGL();
    if (accepted != QDialog::Accepted)
        return false;
    const TextToolResult r = d->result();
    if (!r.outlines || r.text.isEmpty())
        return false;
    *out = makeTextPattern(r);
    return out->data && out->data->width() > 0 && out->data->height() > 0;
}
