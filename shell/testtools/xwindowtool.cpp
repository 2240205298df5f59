// A small X client for the whole-program tests: waits for a top-level
// window of a given title, writes a picture of the screen, asks the window
// to close as a window manager would (WM_DELETE_WINDOW), or waits until no
// window of the title shows any more. A title that ends in "*" matches every
// title that begins with the rest.
//
//   xwindowtool shoot <title> <picture.png> [seconds]
//   xwindowtool close <title>
//   xwindowtool gone <title> [seconds]
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

// The first viewable child of the root whose WM_NAME is the title.
xcb_window_t findWindow(xcb_connection_t* c, xcb_window_t root, const QByteArray& title)
{
    xcb_window_t found = XCB_WINDOW_NONE;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return found;
    xcb_window_t* kids = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && found == XCB_WINDOW_NONE; ++i) {
        xcb_get_window_attributes_reply_t* attr =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
        const bool viewable = attr && attr->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attr);
        if (!viewable)
            continue;
        xcb_get_property_reply_t* name = xcb_get_property_reply(
            c, xcb_get_property(c, 0, kids[i], XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256), nullptr);
        const QByteArray got = name ? QByteArray(static_cast<const char*>(xcb_get_property_value(name)),
                                                 xcb_get_property_value_length(name))
                                    : QByteArray();
        const bool prefix = title.endsWith('*');
        if (name && (prefix ? got.startsWith(title.chopped(1)) : got == title))
            found = kids[i];
        free(name);
    }
    free(tree);
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || (strcmp(argv[1], "shoot") && strcmp(argv[1], "close") && strcmp(argv[1], "gone")) ||
        (!strcmp(argv[1], "shoot") && argc < 4)) {
        fprintf(stderr,
                "usage: xwindowtool shoot <title> <picture.png> [seconds] | close <title> | gone <title> [seconds]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "xwindowtool: no X display\n");
        return 1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const QByteArray title(argv[2]);
    if (!strcmp(argv[1], "gone")) {
        const int seconds = argc > 3 ? atoi(argv[3]) : 30;
        for (int i = 0; i < seconds * 10; ++i) {
            if (findWindow(c, root, title) == XCB_WINDOW_NONE)
                return 0;
            QThread::msleep(100);
        }
        fprintf(stderr, "xwindowtool: the window \"%s\" is still there\n", argv[2]);
        return 1;
    }
    const int seconds = argc > 4 ? atoi(argv[4]) : 30;
    xcb_window_t w = XCB_WINDOW_NONE;
    for (int i = 0; i < seconds * 10 && w == XCB_WINDOW_NONE; ++i) {
        w = findWindow(c, root, title);
        if (w == XCB_WINDOW_NONE)
            QThread::msleep(100);
    }
    if (w == XCB_WINDOW_NONE) {
        fprintf(stderr, "xwindowtool: no window \"%s\"\n", argv[2]);
        return 1;
    }
    if (!strcmp(argv[1], "shoot")) {
        QThread::msleep(1500);  // let the window paint itself
        const QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[3]))) {
            fprintf(stderr, "xwindowtool: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    xcb_client_message_event_t e;
    memset(&e, 0, sizeof e);
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = w;
    e.type = atom(c, "WM_PROTOCOLS");
    e.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    e.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    // A round trip before going: a connection closed right after the send
    // may end before the server has handled it, and the close request is
    // then lost (about one run in ten under a virtual X server).
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return 0;
}
