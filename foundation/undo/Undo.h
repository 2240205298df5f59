#pragma once
// The undo stack. Every edit is recorded as an event naming its target and an
// integer code that only the target interprets; user-level steps are opened
// by checkpoints. The stack moves a cursor over the events and asks each
// target to undo or redo its own events.
#include <QObject>
#include <QString>
#include <vector>

class UndoEvent;

// What an object must offer to have its edits recorded on an undo stack.
class UndoTarget
{
public:
    virtual ~UndoTarget() = default;
    // Undoes the event (redo false) or applies it again (redo true); true on
    // success.
    virtual bool undo(UndoEvent* event, bool redo) = 0;
    // Called once when the event leaves the stack for good: undone is true
    // when it leaves from the redo part, false when it leaves applied.
    virtual void finalize(UndoEvent* event, bool undone) {}
};

class UndoEvent
{
public:
    UndoEvent(UndoTarget* target, int code) : target(target), code(code) {}
    virtual ~UndoEvent() = default;

    UndoTarget* target;  // not owned
    int code;
};

// Events carrying one, two or three values, held by copy (as a rule the new
// value and the old one).
template <typename T1>
class UndoEv1 : public UndoEvent
{
public:
    UndoEv1(UndoTarget* target, int code, const T1& a) : UndoEvent(target, code), v1(a) {}
    T1 v1;
};

template <typename T1, typename T2>
class UndoEv2 : public UndoEvent
{
public:
    UndoEv2(UndoTarget* target, int code, const T1& a, const T2& b)
        : UndoEvent(target, code), v1(a), v2(b) {}
    T1 v1;
    T2 v2;
};

template <typename T1, typename T2, typename T3>
class UndoEv3 : public UndoEvent
{
public:
    UndoEv3(UndoTarget* target, int code, const T1& a, const T2& b, const T3& c)
        : UndoEvent(target, code), v1(a), v2(b), v3(c) {}
    T1 v1;
    T2 v2;
    T3 v3;
};

// A stack of undo events grouped into steps by checkpoints. At most `limit`
// checkpoints are kept; older steps fall off the front. Used on the GUI
// thread only.
class Undo : public QObject
{
    Q_OBJECT
public:
    // The code of a checkpoint event; its value is the step's name.
    static constexpr int CheckPointCode = 1;
    typedef UndoEv1<QString> CheckPoint;

    explicit Undo(int limit);
    ~Undo() override;

    // Opens a step named `name`. With a null name after an applied event it
    // returns that event as a rollback mark and opens nothing.
    UndoEvent* checkPoint(const QString& name);
    // Records an edit that has just been applied; the stack owns it.
    void add(UndoEvent* event, bool setModified = true);
    // Records an applied edit without touching the redo part, ahead of a
    // checkpoint that has just been opened.
    void insert(UndoEvent* event, bool setModified = true);

    // Undoes back to `target` (kept applied), or to the previous checkpoint
    // when null; dropRedo forgets what was undone.
    bool undo(UndoEvent* target = nullptr, bool dropRedo = false);
    // Applies again up to and including `target`, or through the next step.
    bool redo(UndoEvent* target = nullptr);

    // Forgets the checkpoint of a cancelled edit that recorded nothing: only
    // when it is the last event and applied. The modified flag stays.
    bool dropEmptyStep(UndoEvent* checkPoint);

    void finalizeAfter(UndoEvent* event);
    void clearUndone();
    void clear();

    UndoEvent* find(UndoTarget* target, int code, bool stopAtCheckPoint) const;
    bool canUndo(UndoEvent* event = nullptr);
    bool canRedo(UndoEvent* event = nullptr);
    bool isCheckPoint(const UndoEvent* event) const;
    QString lastCheckPoint() const;
    void setState(bool canUndo, bool canRedo, bool modified);

    // Cached flags as last computed or set.
    bool canUndoFlag() const { return m_canUndo; }
    bool canRedoFlag() const { return m_canRedo; }
    bool isModified() const { return m_modified; }

    int limit() const { return m_limit; }
    int cursor() const { return m_cursor; }
    int checkPointCount() const { return m_checkPoints; }
    int eventCount() const { return int(m_events.size()); }
    UndoEvent* eventAt(int i) const { return m_events[size_t(i)]; }

signals:
    void stateChanged(Undo* undo);

private:
    // Checkpoints target the stack through this member: they need no action.
    class CheckPointTarget : public UndoTarget
    {
    public:
        bool undo(UndoEvent*, bool) override { return true; }
    };

    int indexOf(const UndoEvent* event) const;
    void dropEvent(size_t index, bool undone);
    void dropRedoPart();
    void updateFlags(bool canUndo, bool canRedo, bool modified);

    std::vector<UndoEvent*> m_events;
    int m_cursor = 0;
    int m_limit;
    int m_checkPoints = 0;
    bool m_canUndo = false;
    bool m_canRedo = false;
    bool m_modified = false;
    CheckPointTarget m_self;
};
