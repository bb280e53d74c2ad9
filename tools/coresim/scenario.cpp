/*
 * Turns a scenario text into a map from request code to an ordered list of replies. parse_scenario
 * reads it line by line: the first word is the request code, the second a reply code or "-", and
 * the remaining words are a delay, an h264:FILE recording with its options, or payload items whose
 * bytes parse_item appends to the reply. load_scenario reads the file and passes its directory as
 * the base for relative file paths. Nothing in out is cleared, so several lines for one request
 * code add replies in file order.
 */
#include "scenario.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Returns false only when the file cannot be opened; a read error ends the loop just as end of
// file does, and the function still returns true.
bool read_file(const std::string &path, std::string &out)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buf[8192];
    size_t n;
    out.clear();
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    fclose(f);
    return true;
}

// Base 0 accepts "0x1f", octal "017" and decimal, so "08" fails as bad octal. The whole string
// must be used, and empty input is rejected because strtoll would read it as 0.
bool parse_long(const std::string &s, long long lo, long long hi, long long &v)
{
    if (s.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    v = strtoll(s.c_str(), &end, 0);
    return errno == 0 && *end == '\0' && v >= lo && v <= hi;
}

// Keeps empty fields: "a,,b" gives "a", "", "b", and an empty string gives one empty field,
// because the loop runs while i <= size.
std::vector<std::string> split(const std::string &s, char sep)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i <= s.size()) {
        size_t j = s.find(sep, i);
        if (j == std::string::npos)
            j = s.size();
        out.push_back(s.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// Copies the value's bytes in the order they are held in memory.
template <typename T>
void append_le(std::string &out, T v)
{
    out.append(reinterpret_cast<const char *>(&v), sizeof v);
}

// One payload item; appends its bytes.
bool parse_item(const std::string &item, const std::string &base_dir, std::string &out, std::string &err)
{
    // Without a colon the kind is the whole item and arg is empty, so a bare "i32" fails as a bad
    // number on the one empty field that split returns.
    size_t colon = item.find(':');
    std::string kind = item.substr(0, colon), arg = colon == std::string::npos ? "" : item.substr(colon + 1);
    long long v;
    if (kind == "i32" || kind == "i64" || kind == "u8") {
        for (const std::string &n : split(arg, ',')) {
            // The i32 range spans both signed and unsigned values, so "-1" and "4294967295" both
            // give the bytes ff ff ff ff.
            bool ok = kind == "u8"    ? parse_long(n, 0, 255, v)
                      : kind == "i32" ? parse_long(n, INT32_MIN, UINT32_MAX, v)
                                      : parse_long(n, INT64_MIN, INT64_MAX, v);
            if (!ok)
                return err = "bad number \"" + n + "\" in " + item, false;
            if (kind == "u8")
                out += static_cast<char>(v);
            else if (kind == "i32")
                append_le(out, static_cast<uint32_t>(v));
            else
                append_le(out, static_cast<int64_t>(v));
        }
        return true;
    }
    if (kind == "hex") {
        // Each pair of digits is one byte, read in base 16 through the "0x" prefix; "hex:" with no
        // digits appends nothing.
        if (arg.size() % 2)
            return err = "odd number of hex digits in " + item, false;
        for (size_t i = 0; i < arg.size(); i += 2) {
            if (!parse_long("0x" + arg.substr(i, 2), 0, 255, v))
                return err = "bad hex in " + item, false;
            out += static_cast<char>(v);
        }
        return true;
    }
    if (kind == "zero") {
        // At most 16 << 20 = 16777216 zero bytes.
        if (!parse_long(arg, 0, 16 << 20, v))
            return err = "bad size in " + item, false;
        out.append(static_cast<size_t>(v), '\0');
        return true;
    }
    if (kind == "text") {
        // text:SIZE:value - a NUL-padded field; "\s" stands for a blank.
        size_t c2 = arg.find(':');
        // SIZE is 1 to 1048576. resize cuts a longer value and pads a shorter one, so
        // "text:4:a\sb" gives 'a', ' ', 'b', NUL. A backslash not followed by 's' is kept.
        if (c2 == std::string::npos || !parse_long(arg.substr(0, c2), 1, 1 << 20, v))
            return err = "text needs SIZE:value in " + item, false;
        std::string text;
        std::string raw = arg.substr(c2 + 1);
        for (size_t i = 0; i < raw.size(); i++) {
            if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == 's')
                text += ' ', i++;
            else
                text += raw[i];
        }
        text.resize(static_cast<size_t>(v), '\0');
        out += text;
        return true;
    }
    if (kind == "file") {
        // Absolute paths are used as they are; any other path is joined to base_dir.
        std::string path = !arg.empty() && arg[0] == '/' ? arg : base_dir + "/" + arg;
        std::string data;
        if (!read_file(path, data))
            return err = "cannot read " + path, false;
        out += data;
        return true;
    }
    return err = "unknown payload item " + item, false;
}

// Options of a streamed recording ("fps=25"); false for a word that is none.
bool parse_stream_option(const std::string &word, SimStream &st, std::string &err)
{
    // Returns true whenever the word is a stream option, even when its value is bad; err then
    // holds the message and the caller must check it. False sends the word on to be read as a
    // payload item, which also happens for an item such as "text:4:a=b" whose part before '=' is
    // no option.
    size_t eq = word.find('=');
    if (eq == std::string::npos)
        return false;
    std::string key = word.substr(0, eq), val = word.substr(eq + 1);
    long long v;
    struct Opt {
        const char *key;
        int *field;
        long long lo, hi;
    } opts[] = {
        {"fps", &st.fps, 1, 240}, {"width", &st.width, 0, 65535}, {"height", &st.height, 0, 65535},
        {"chunk", &st.chunk, 1, 614400}, {"repeat", &st.repeat, 1, 1000000},
    };
    for (const Opt &o : opts) {
        if (key != o.key)
            continue;
        // Returning true with err set keeps a bad option from being retried as a payload item.
        if (!parse_long(val, o.lo, o.hi, v))
            return err = "bad value in " + word, true;
        *o.field = static_cast<int>(v);
        return true;
    }
    if (key == "end") {
        // "none" drops the final chunk; any other int32 becomes its length.
        if (val == "none")
            st.has_end = false;
        else if (parse_long(val, INT32_MIN, INT32_MAX, v))
            st.end = static_cast<int32_t>(v);
        else
            err = "bad value in " + word;
        return true;
    }
    return false;
}

} // namespace

bool parse_scenario(const std::string &text, const std::string &base_dir, Scenario &out, std::string &err)
{
    // Counts blank and comment lines as well, so messages point at the real line of the file.
    int lineno = 0;
    for (std::string line : split(text, '\n')) {
        lineno++;
        // A '#' anywhere starts a comment, even inside a text value.
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::vector<std::string> words;
        // Splits on blanks and tabs, drops empty pieces and strips a trailing CR so that CRLF
        // files parse.
        for (const std::string &w : split(line, ' '))
            for (const std::string &t : split(w, '\t'))
                if (!t.empty() && t != "\r")
                    words.push_back(t.back() == '\r' ? t.substr(0, t.size() - 1) : t);
        if (words.empty())
            continue;
        std::string where = "line " + std::to_string(lineno) + ": ";
        long long req, rep;
        if (words.size() < 2 || !parse_long(words[0], INT32_MIN, INT32_MAX, req))
            return err = where + "expected REQUEST REPLY [PAYLOAD...] [delay=MS]", false;
        // The list is created before the "-" check, so "CODE -" leaves an empty list, which serve
        // treats as a code it never answers.
        auto &list = out.replies[static_cast<int32_t>(req)];
        if (words[1] == "-")
            continue; // never answered
        if (!parse_long(words[1], INT32_MIN, INT32_MAX, rep))
            return err = where + "bad reply code " + words[1], false;
        SimReply r{static_cast<int32_t>(rep), "", 0, nullptr};
        // Options are collected into this stream whether or not an h264 word appears; it is
        // attached to the reply only at the end.
        auto stream = std::make_shared<SimStream>();
        bool is_stream = false;
        for (size_t i = 2; i < words.size(); i++) {
            long long d;
            // rfind(..., 0) == 0 is a prefix test.
            if (words[i].rfind("delay=", 0) == 0) {
                if (!parse_long(words[i].substr(6), 0, 600000, d))
                    return err = where + "bad delay", false;
                r.delay_ms = static_cast<int>(d);
            } else if (words[i].rfind("h264:", 0) == 0) {
                // A recording: the frames of an H.264 file, streamed as chunks.
                std::string es;
                // Reuses the "file:" item so recording paths resolve exactly as payload files do;
                // a second h264 word replaces the frames of the first.
                if (!parse_item("file:" + words[i].substr(5), base_dir, es, err))
                    return err = where + err, false;
                stream->frames = h264_frames(es);
                if (stream->frames.empty())
                    return err = where + "no H.264 frames in " + words[i], false;
                is_stream = true;
            } else if (parse_stream_option(words[i], *stream, err)) {
                if (!err.empty())
                    return err = where + err, false;
            } else if (!parse_item(words[i], base_dir, r.payload, err)) {
                err = where + err;
                return false;
            }
        }
        // Unused options are detected by comparing against SimStream's defaults, so an option that
        // repeats its default, such as "fps=25", passes without h264.
        if (!is_stream && (stream->fps != 25 || stream->width || stream->height || stream->chunk != 614400 ||
                           stream->repeat != 1 || !stream->has_end || stream->end != -1))
            return err = where + "recording options without h264:FILE", false;
        if (is_stream && !r.payload.empty())
            return err = where + "a recording takes no other payload items", false;
        if (is_stream)
            r.stream = stream;
        list.push_back(r);
    }
    return true;
}

bool load_scenario(const std::string &path, Scenario &out, std::string &err)
{
    std::string text;
    if (!read_file(path, text))
        return err = "cannot read " + path, false;
    size_t slash = path.rfind('/');
    // For "/x.scn" the slash is at 0 and base_dir is "", so a relative item "a" is read from "/a";
    // a path without a slash uses ".".
    return parse_scenario(text, slash == std::string::npos ? "." : path.substr(0, slash), out, err);
}
