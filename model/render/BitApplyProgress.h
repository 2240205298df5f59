#pragma once
// Follows a bit application running as a task: asked before every row
// whether to go on, told the row reached (and the last row once done).
class BitApplyProgress
{
public:
    virtual ~BitApplyProgress() = default;
    virtual bool keepGoing() = 0;
    virtual void atRow(int row) = 0;
};
