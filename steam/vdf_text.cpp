/*
 * Parses KeyValues text into VdfNode trees that keep byte offsets, using a recursive reader over a
 * token stream, and provides the key lookup and escaping rules that those offsets assume.
 * VdfReader moves one cursor through the text and records the first problem it meets. Every step
 * checks that record and stops, so parse_vdf returns either the whole tree or that one sentence.
 */
#include "steam/vdf_text.h"

#include "core/text.h"

namespace morvane {

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

enum class TokenKind { string, open, close, end };

struct Token {
    TokenKind kind = TokenKind::end;
    std::size_t start = 0; // the opening quote or the brace
    std::size_t end = 0;   // one past the closing quote or the brace
};

class VdfReader {
public:
    explicit VdfReader(std::string_view text) : text_(text) {}

    // Reads entries until the end of the text (depth 0) or the brace that closes the block.
    bool read_entries(std::vector<VdfNode>& entries, std::size_t depth, std::size_t& closing_brace)
    {
        for (;;) {
            const Token key = next_token();
            // next_token signals failure only through problem_, returning an end token, so this
            // check must come before the token's kind is looked at.
            if (!problem_.empty()) {
                return false;
            }
            if (key.kind == TokenKind::end) {
                if (depth > 0) {
                    return fail("a block is not closed");
                }
                return true;
            }
            if (key.kind == TokenKind::close) {
                if (depth == 0) {
                    return fail("a closing brace at byte " + std::to_string(key.start) + " closes no block");
                }
                closing_brace = key.start;
                return true;
            }
            if (key.kind != TokenKind::string) {
                return fail("a block at byte " + std::to_string(key.start) + " has no key");
            }
            VdfNode node;
            // The quotes are cut off: a token from 0 to 4 holding "ab" gives the key ab.
            node.key = text_.substr(key.start + 1, key.end - key.start - 2);
            node.start = key.start;
            const Token value = next_token();
            if (!problem_.empty()) {
                return false;
            }
            if (value.kind == TokenKind::string) {
                node.inner_start = value.start + 1;
                node.inner_end = value.end - 1;
                node.end = value.end;
            } else if (value.kind == TokenKind::open) {
                // Top-level entries are at depth 0, so a block opened at depth 63 is refused and
                // at most 63 blocks nest; the limit also bounds the recursion.
                if (depth + 1 >= DEEPEST_VDF_BLOCK) {
                    return fail("its blocks are nested more than " + std::to_string(DEEPEST_VDF_BLOCK) + " deep");
                }
                node.is_block = true;
                node.inner_start = value.end;
                // The child call stores the closing brace's position in inner_end, so end lands
                // one past that brace.
                if (!read_entries(node.children, depth + 1, node.inner_end)) {
                    return false;
                }
                node.end = node.inner_end + 1;
            } else {
                return fail("the key at byte " + std::to_string(key.start) + " has no value");
            }
            entries.push_back(std::move(node));
        }
    }

    const std::string& problem() const { return problem_; }

private:
    bool fail(std::string problem)
    {
        problem_ = std::move(problem);
        return false;
    }

    Token next_token()
    {
        for (;;) {
            while (at_ < text_.size() && is_space(text_[at_])) {
                ++at_;
            }
            // A "//" skips to the newline, which the white-space loop then consumes; consecutive
            // comment lines repeat the loop.
            if (text_.substr(at_, 2) != "//") {
                break;
            }
            const std::size_t line_end = text_.find('\n', at_);
            at_ = line_end == std::string_view::npos ? text_.size() : line_end;
        }
        Token token;
        token.start = at_;
        if (at_ == text_.size()) {
            return token;
        }
        const char c = text_[at_];
        if (c == '{' || c == '}') {
            token.kind = c == '{' ? TokenKind::open : TokenKind::close;
            token.end = ++at_;
            return token;
        }
        if (c != '"') {
            fail("byte " + std::to_string(at_) + " is outside any quotes");
            return token;
        }
        for (std::size_t i = at_ + 1; i < text_.size(); ++i) {
            // A backslash takes the next byte with it, so an escaped quote does not close the
            // string; a backslash just before the end leaves the quotes unclosed.
            if (text_[i] == '\\') {
                ++i;
            } else if (text_[i] == '"') {
                token.kind = TokenKind::string;
                token.end = at_ = i + 1;
                return token;
            }
        }
        fail("the quotes opened at byte " + std::to_string(at_) + " are not closed");
        return token;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::string problem_;
};

} // namespace

std::variant<std::vector<VdfNode>, std::string> parse_vdf(std::string_view text)
{
    VdfReader reader(text);
    std::vector<VdfNode> entries;
    // At depth 0, read_entries succeeds only at the end of the text, so no closing brace is ever
    // stored here.
    std::size_t unused = 0;
    if (!reader.read_entries(entries, 0, unused)) {
        return reader.problem();
    }
    return entries;
}

const VdfNode* find_vdf_entry(const std::vector<VdfNode>& entries, std::string_view key)
{
    const std::string wanted = ascii_lower(key);
    for (const VdfNode& entry : entries) {
        // Keys of another length are passed over before any lower-cased copy is made; keys are
        // compared with their escapes kept.
        if (entry.key.size() == wanted.size() && ascii_lower(entry.key) == wanted) {
            return &entry;
        }
    }
    return nullptr;
}

VdfString unescape_vdf_string(std::string_view raw)
{
    VdfString result;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Example: the raw bytes a\\b\q give the text a\b\q and the offsets 0, 1, 3, 4, npos, 6.
        result.raw_offsets.push_back(i);
        // A backslash as the last byte has nothing to escape, so it is kept as an ordinary byte
        // with its own offset.
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            ++i;
            if (raw[i] != '\\' && raw[i] != '"') {
                result.text += '\\';
                result.raw_offsets.push_back(std::string_view::npos);
            }
        }
        result.text += raw[i];
    }
    result.raw_offsets.push_back(raw.size());
    return result;
}

std::string escape_vdf_string(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

} // namespace morvane
