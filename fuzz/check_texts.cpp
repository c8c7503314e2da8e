// Writes the table of the size-propagation pass's checked conditions: for
// each call checkCondition(condition, text, __LINE__) in the pass's source
// files, the call's number, the line it reports and its text (each
// alternative when the text is chosen at run time, as in `mode ? "a" : "b"`).  The harness
// compares every taint payload and every failure with it: a payload whose
// text and line are no call's in the sources did not come from a checked
// condition (a text made at run time, say, whose memory is gone).
//
//   check_texts OUT SOURCE...
//
// The table is read from the sources themselves, so that it cannot drift
// from them.  A call the scanner cannot read (a text that is not a literal,
// a line that is not __LINE__) stops the build rather than leave a gap.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Token {
    enum Kind { Ident, String, Punct, Other } kind;
    std::string text;  // as spelled in the source
    int line;
};

// The tokens of a C++ source, comments and preprocessor lines left out
// (the pass's sources make no checks in macros).
bool tokenize(std::string const& s, std::vector<Token>& out, std::string& error) {
    std::size_t i = 0;
    int line = 1;
    bool lineStart = true;
    auto count = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k)
            if (s[k] == '\n') ++line;
    };
    while (i < s.size()) {
        char c = s[i];
        if (c == '\n') {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '#' && lineStart) {
            // to the end of the line, continuations included
            while (i < s.size() && s[i] != '\n') {
                if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\n') ++line, ++i;
                ++i;
            }
            continue;
        }
        lineStart = false;
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
            while (i < s.size() && s[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            std::size_t end = s.find("*/", i + 2);
            if (end == std::string::npos) return error = "an unterminated comment", false;
            count(i, end);
            i = end + 2;
            continue;
        }
        if (c == 'R' && i + 1 < s.size() && s[i + 1] == '"') {
            std::size_t open = s.find('(', i + 2);
            if (open == std::string::npos) return error = "an unterminated raw string", false;
            std::string const close = ")" + s.substr(i + 2, open - i - 2) + "\"";
            std::size_t end = s.find(close, open);
            if (end == std::string::npos) return error = "an unterminated raw string", false;
            end += close.size();
            out.push_back({Token::String, s.substr(i, end - i), line});
            count(i, end);
            i = end;
            continue;
        }
        if (c == '"' || c == '\'') {
            std::size_t k = i + 1;
            while (k < s.size() && s[k] != c && s[k] != '\n') k += s[k] == '\\' ? 2 : 1;
            if (k >= s.size() || s[k] != c)
                return error = "an unterminated literal on line " + std::to_string(line), false;
            out.push_back({c == '"' ? Token::String : Token::Other, s.substr(i, k + 1 - i), line});
            i = k + 1;
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t k = i;
            while (k < s.size() && (std::isalnum(static_cast<unsigned char>(s[k])) || s[k] == '_')) ++k;
            out.push_back({Token::Ident, s.substr(i, k - i), line});
            i = k;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t k = i;
            while (k < s.size() && (std::isalnum(static_cast<unsigned char>(s[k])) || s[k] == '.' || s[k] == '\'')) ++k;
            out.push_back({Token::Other, s.substr(i, k - i), line});
            i = k;
            continue;
        }
        if (c == ':' && i + 1 < s.size() && s[i + 1] == ':') {
            out.push_back({Token::Punct, "::", line});
            i += 2;
            continue;
        }
        out.push_back({Token::Punct, std::string(1, c), line});
        ++i;
    }
    return true;
}

bool isPunct(Token const& t, char const* p) { return t.kind == Token::Punct && t.text == p; }

// The checks of one source as table rows; false with error set for a call
// that cannot be read.
bool scan(std::string const& path, std::string const& source, std::string& rows, int& found, int& calls,
          std::string& error) {
    std::vector<Token> t;
    if (!tokenize(source, t, error)) return error = path + ": " + error, false;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i].kind != Token::Ident || t[i].text != "checkCondition" || !isPunct(t[i + 1], "(")) continue;
        // the member's definition, not a call
        if (i > 0 && isPunct(t[i - 1], "::")) continue;
        std::string const where = path + ":" + std::to_string(t[i].line);
        // the arguments, split at the commas outside brackets
        std::vector<std::vector<Token>> args(1);
        int depth = 0;
        std::size_t k = i + 2;
        for (; k < t.size(); ++k) {
            Token const& tok = t[k];
            if (tok.kind == Token::Punct && (tok.text == "(" || tok.text == "[" || tok.text == "{")) ++depth;
            if (tok.kind == Token::Punct && (tok.text == ")" || tok.text == "]" || tok.text == "}")) {
                // (a bracket that closes more than the call opened: no end)
                if (depth == 0 && tok.text != ")") k = t.size();
                if (depth == 0) break;
                --depth;
            }
            if (depth == 0 && isPunct(tok, ",")) {
                args.emplace_back();
                continue;
            }
            args.back().push_back(tok);
        }
        if (k == t.size()) return error = where + ": a call to checkCondition without its end", false;
        if (args.size() != 3) return error = where + ": a call to checkCondition without three arguments", false;
        if (args[2].size() != 1 || args[2][0].text != "__LINE__")
            return error = where + ": a checked condition whose line is not __LINE__", false;
        int const line = args[2][0].line;
        // each run of adjacent literals is one text
        std::vector<std::string> texts;
        bool inRun = false;
        for (Token const& tok : args[1]) {
            if (tok.kind != Token::String) {
                inRun = false;
                continue;
            }
            if (inRun) {
                texts.back() += " " + tok.text;
            } else {
                texts.push_back(tok.text);
            }
            inRun = true;
        }
        if (texts.empty()) return error = where + ": a checked condition whose text is not a literal", false;
        // (the call's number tells the alternatives of one text apart from
        // two calls on one line)
        for (std::string const& text : texts) {
            std::ostringstream row;
            row << "    {" << calls << ", " << line << ", " << text << "},\n";
            rows += row.str();
            ++found;
        }
        ++calls;
        i = k;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: check_texts OUT SOURCE...\n");
        return 2;
    }
    std::string rows;
    int found = 0;
    int calls = 0;
    for (int a = 2; a < argc; ++a) {
        std::ifstream in(argv[a], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "check_texts: %s cannot be read\n", argv[a]);
            return 1;
        }
        std::string const source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        if (!scan(argv[a], source, rows, found, calls, error)) {
            std::fprintf(stderr, "check_texts: %s\n", error.c_str());
            return 1;
        }
    }
    if (found == 0) {
        std::fprintf(stderr, "check_texts: no checked condition in the sources given\n");
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << "// Made by check_texts from the pass's sources: {call, line, text} of each checked condition.\n" << rows;
    return out ? 0 : 1;
}
