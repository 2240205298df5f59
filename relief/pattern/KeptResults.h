#pragma once
// The transform results one user made last (a carving's placed map and the
// maps on the way to it), so that it can let them go from the render cache
// once it asks for others: their blocks then serve its new maps instead of
// staying held for an angle or a size no one shows any more.
#include <QString>
#include <QStringList>
#include <mutex>

class KeptResults
{
public:
    KeptResults() = default;
    KeptResults(const KeptResults&) = delete;
    KeptResults& operator=(const KeptResults&) = delete;

    // While it lives, the cached results found or made on this thread are
    // recorded as the owner's. Made for other inputs (whatever the results
    // follow from) than the last run's, it first lets the last run's
    // results go.
    class Run
    {
    public:
        Run(KeptResults& owner, const QString& inputs);
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

    private:
        KeptResults& m_owner;
        QStringList m_keys;
        QStringList* m_outer;
    };

    // The keys of the last runs' results (for tests).
    QStringList keys() const;

    // Called by the cache's users: a result under `key` was found or kept.
    static void note(const QString& key);

private:
    mutable std::mutex m_lock;
    QString m_inputs;
    QStringList m_keys;
};
