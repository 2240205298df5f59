// A raw client of the single-instance link for the whole-program tests: it
// connects to a socket and either waits for the greeting before sending a
// line, or sends the line at once and closes, as a hostile client would.
//
//   linkclient <socket> wait <line>   exit 0 greeted (the greeting on
//                                     standard output), 1 closed unanswered
//   linkclient <socket> blurt <line>  exit 0 once sent and closed
//
// Status 3: no connection (the reason on standard error); 2: usage.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool sendLine(int fd, const char* text)
{
    const std::string line = std::string(text) + "\n";
    return ::send(fd, line.data(), line.size(), MSG_NOSIGNAL) == ssize_t(line.size());
}

// Reads up to a line feed for at most two seconds; empty when none came.
std::string greeting(int fd)
{
    std::string got;
    while (got.find('\n') == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        char buf[256];
        if (::poll(&p, 1, 2000) <= 0)
            break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        got.append(buf, size_t(n));
    }
    return got;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && !std::strcmp(argv[1], "--help")) {
        std::printf("usage: linkclient <socket> wait|blurt <line>\n");
        return 0;
    }
    if (argc != 4 || (std::strcmp(argv[2], "wait") && std::strcmp(argv[2], "blurt"))) {
        std::fprintf(stderr, "usage: linkclient <socket> wait|blurt <line>\n");
        return 2;
    }
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (std::strlen(argv[1]) >= sizeof a.sun_path) {
        std::fprintf(stderr, "linkclient: %s: the name is too long\n", argv[1]);
        return 2;
    }
    std::strcpy(a.sun_path, argv[1]);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::fprintf(stderr, "linkclient: %s: %s\n", argv[1], std::strerror(errno));
        return 3;
    }
    if (!std::strcmp(argv[2], "blurt")) {
        sendLine(fd, argv[3]);
        ::close(fd);
        return 0;
    }
    const std::string g = greeting(fd);
    if (g.find('\n') == std::string::npos) {
        ::close(fd);
        return 1;
    }
    std::fputs(g.c_str(), stdout);
    sendLine(fd, argv[3]);
    ::close(fd);
    return 0;
}
