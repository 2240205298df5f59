// Fails when a class, struct or union of the global namespace is defined
// in two places: in two libraries, or in two files of one. The linker does
// not catch it (an inline or header-only class leaves no strong symbol, and
// two such definitions silently become one), so the definitions are found
// in the sources themselves.
//
//   check_global_classes LIBRARIES_FILE SOURCE_FOLDER
//
// The libraries file (written by CMake) holds one line per library: name,
// tier, folder and its sources separated by ';', tab-separated.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The source without comments, string and character literals and
// preprocessor lines (their text could hold braces or keywords).
std::string strip(const std::string& in)
{
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    const size_t n = in.size();
    bool lineStart = true;
    while (i < n) {
        const char c = in[i];
        if (lineStart && (c == ' ' || c == '\t')) {
            out += c;
            ++i;
            continue;
        }
        if (lineStart && c == '#') {
            // A directive, with its continuation lines.
            while (i < n && in[i] != '\n') {
                if (in[i] == '\\' && i + 1 < n && in[i + 1] == '\n')
                    ++i;
                ++i;
            }
            continue;
        }
        lineStart = false;
        if (c == '\n') {
            out += c;
            lineStart = true;
            ++i;
        } else if (c == '/' && i + 1 < n && in[i + 1] == '/') {
            while (i < n && in[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && in[i + 1] == '*') {
            i += 2;
            while (i + 1 < n && !(in[i] == '*' && in[i + 1] == '/'))
                ++i;
            i += 2;
            out += ' ';
        } else if (c == 'R' && i + 1 < n && in[i + 1] == '"') {
            // A raw string: R"delim( ... )delim"
            size_t open = in.find('(', i);
            if (open == std::string::npos)
                break;
            const std::string end = ")" + in.substr(i + 2, open - i - 2) + "\"";
            size_t close = in.find(end, open);
            i = close == std::string::npos ? n : close + end.size();
            out += "\"\"";
        } else if (c == '"' || c == '\'') {
            // A literal; a quote right after a digit is a digit separator.
            if (c == '\'' && i > 0 && std::isxdigit(static_cast<unsigned char>(in[i - 1]))) {
                ++i;
                continue;
            }
            ++i;
            while (i < n && in[i] != c) {
                if (in[i] == '\\')
                    ++i;
                ++i;
            }
            ++i;
            out += c == '"' ? "\"\"" : "' '";
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::vector<std::string> tokens(const std::string& s)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (std::isalpha(c) || c == '_') {
            size_t j = i;
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_'))
                ++j;
            out.push_back(s.substr(i, j - i));
            i = j;
        } else if (c == ':' && i + 1 < s.size() && s[i + 1] == ':') {
            out.push_back("::");
            i += 2;
        } else if (c == '[' && i + 1 < s.size() && s[i + 1] == '[') {
            // An attribute: dropped.
            size_t close = s.find("]]", i);
            i = close == std::string::npos ? s.size() : close + 2;
        } else {
            out.push_back(std::string(1, char(c)));
            ++i;
        }
    }
    return out;
}

bool isIdentifier(const std::string& t)
{
    return !t.empty() && (std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_');
}

// The names of the classes defined at global namespace scope in a source.
std::vector<std::string> globalClasses(const std::string& text)
{
    const std::vector<std::string> t = tokens(strip(text));
    // Per open brace: whether it opens a scope that is part of the global
    // namespace (an extern "C" block) or not (a namespace, a class body, a
    // function body, an initializer ...).
    std::vector<bool> scopes;
    auto atGlobalScope = [&] {
        for (bool global : scopes)
            if (!global)
                return false;
        return true;
    };
    std::vector<std::string> found;
    const size_t n = t.size();
    for (size_t i = 0; i < n; ++i) {
        const std::string& w = t[i];
        if (w == "{") {
            const bool externC = i >= 2 && t[i - 1] == "\"\"" && t[i - 2] == "extern";
            scopes.push_back(externC);
            continue;
        }
        if (w == "}") {
            if (!scopes.empty())
                scopes.pop_back();
            continue;
        }
        if (w == "template" && i + 1 < n && t[i + 1] == "<") {
            // Skip the parameter list: "class T" inside it is no class.
            int depth = 0;
            size_t j = i + 1;
            for (; j < n; ++j) {
                if (t[j] == "<" || t[j] == "(")
                    ++depth;
                else if (t[j] == ">" || t[j] == ")")
                    --depth;
                if (depth == 0)
                    break;
            }
            i = j;
            continue;
        }
        if (w != "class" && w != "struct" && w != "union")
            continue;
        if (i > 0 && (t[i - 1] == "enum" || t[i - 1] == "friend" || t[i - 1] == "<" || t[i - 1] == ","
                      || t[i - 1] == "("))
            continue;
        if (!atGlobalScope())
            continue;
        size_t j = i + 1;
        // alignas(...) and macro-free attributes were dropped already.
        if (j < n && t[j] == "alignas") {
            int depth = 0;
            for (++j; j < n; ++j) {
                if (t[j] == "(")
                    ++depth;
                else if (t[j] == ")" && --depth == 0) {
                    ++j;
                    break;
                }
            }
        }
        if (j >= n || !isIdentifier(t[j]))
            continue; // an unnamed class
        const std::string name = t[j];
        ++j;
        if (j < n && (t[j] == "::" || t[j] == "<"))
            continue; // a member of another scope, or a specialisation
        // A definition when a body follows before the declaration ends.
        int parens = 0;
        bool body = false;
        for (; j < n; ++j) {
            if (t[j] == "(")
                ++parens;
            else if (t[j] == ")")
                --parens;
            else if (parens == 0 && (t[j] == ";" || t[j] == "=" || t[j] == ")" || t[j] == ","))
                break;
            else if (parens == 0 && t[j] == "{") {
                body = true;
                break;
            }
        }
        if (!body)
            continue;
        found.push_back(name);
        // The body's brace is handled by the main loop.
        i = j - 1;
    }
    return found;
}

std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(s);
    while (std::getline(in, item, sep))
        out.push_back(item);
    return out;
}

bool isSource(const std::string& path)
{
    for (const char* ext : {".h", ".hpp", ".cpp", ".cc"})
        if (path.size() > std::string(ext).size()
            && path.compare(path.size() - std::string(ext).size(), std::string::npos, ext) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::printf("usage: check_global_classes LIBRARIES_FILE SOURCE_FOLDER\n");
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: check_global_classes LIBRARIES_FILE SOURCE_FOLDER\n");
        return 2;
    }
    const std::string root = std::string(argv[2]) + "/";
    std::ifstream list(argv[1]);
    if (!list) {
        std::fprintf(stderr, "check_global_classes: cannot read %s\n", argv[1]);
        return 2;
    }
    // class name -> the places defining it (library: file).
    std::map<std::string, std::set<std::pair<std::string, std::string>>> defined;
    std::string line;
    size_t libraries = 0, files = 0;
    while (std::getline(list, line)) {
        const std::vector<std::string> fields = split(line, '\t');
        if (fields.size() < 4)
            continue;
        ++libraries;
        const std::string& lib = fields[0];
        for (const std::string& path : split(fields[3], ';')) {
            // Sources the build generated (moc, resources) are not ours.
            if (!isSource(path) || path.find("_autogen/") != std::string::npos)
                continue;
            std::ifstream in(path);
            if (!in) {
                std::fprintf(stderr, "check_global_classes: cannot read %s\n", path.c_str());
                return 2;
            }
            std::stringstream text;
            text << in.rdbuf();
            ++files;
            std::string shown = path;
            if (shown.compare(0, root.size(), root) == 0)
                shown = shown.substr(root.size());
            for (const std::string& name : globalClasses(text.str()))
                defined[name].insert({lib, shown});
        }
    }
    int twice = 0;
    for (const auto& [name, places] : defined) {
        if (places.size() < 2)
            continue;
        if (twice++ == 0)
            std::printf("Classes of the global namespace defined in more than one place:\n");
        std::printf("%s:", name.c_str());
        for (const auto& [lib, file] : places)
            std::printf(" %s (%s)", file.c_str(), lib.c_str());
        std::printf("\n");
    }
    if (twice)
        return 1;
    std::printf("%zu global classes, each defined once (%zu sources of %zu libraries)\n", defined.size(), files,
                libraries);
    return 0;
}
