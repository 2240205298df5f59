// links: dxf
// Drawing workspace files: the window's fields, then the workspace record
// with its boards, lists and undo history. A workspace that reads saves to
// bytes that read back to the same bytes; its history is then undone and
// redone to both ends, a new step is recorded over an undone one (which
// frees what only the discarded events held), and the repairs run over
// every shape.
#include "fuzz/FuzzCommon.h"

#include "dxf/workspace/DXFModel.h"
#include "dxf/workspace/DXFUndo.h"
#include "dxf/workspace/DXFWorkspaceFile.h"
#include "foundation/io/Fio.h"
#include "tests/common/StreamTestUtil.h"

#include <memory>

using namespace dxf;

namespace {

QByteArray saved(const DXFWorkspaceFile& head, const DXFModel* model)
{
    bool ok = false;
    const QByteArray bytes = testutil::written([&](Fio& f) { ok = head.write(&f, model); });
    return ok ? bytes : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    testutil::Reader r(fuzz::bytes(data, size));
    DXFWorkspaceFile head;
    std::unique_ptr<DXFModel> model(head.read(&r.f));
    if (!model)
        return 0;
    const QByteArray bytes = saved(head, model.get());
    fuzz::require(!bytes.isNull(), "a workspace saves");
    {
        testutil::Reader again(bytes);
        DXFWorkspaceFile head2;
        std::unique_ptr<DXFModel> back(head2.read(&again.f));
        fuzz::require(bool(back), "a saved workspace reads", again.f.errorText());
        fuzz::require(saved(head2, back.get()) == bytes, "a workspace comes back as saved");
    }
    const int count = int(model->_undo->events().size());
    for (int i = 0; i <= count && model->_undo->cursor() > 0; ++i)
        model->undo();
    for (int i = 0; i <= count && model->_undo->cursor() < count; ++i)
        model->redo();
    model->getAllItemsBoundingBox(true);
    if (model->_undo->cursor() > 0) {
        model->undo();
        model->selectAll(true);
        model->rotateSelectedItems();
    }
    // The repairs over everything, undone and redone.
    model->selectAll(true);
    model->autoConnectSelectedItems(0.5, nullptr);
    model->selectAll(true);
    model->splitSelectedItemsAcrossBoards();
    model->undo();
    model->undo();
    model->redo();
    return 0;
}
