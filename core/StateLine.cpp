/*
 * Builds one JSON object on a single line from a state snapshot by appending to one string.
 * stateLine writes the keys in a fixed order together with the punctuation between them, and the
 * helpers add the values. Strings go through appendString, which quotes and escapes them, and
 * lists through appendList, which calls the given appender for each item.
 */
#include "core/StateLine.h"

#include "core/ValidUtf8.h"

#include <cstdio>

namespace kelvo {

namespace {

void appendString(std::string& out, const std::string& text)
{
    out += '"';
    // JSON is UTF-8; a path in another encoding would make the line unreadable.
    for (char c : validUtf8(text)) {
        // Where char is signed, bytes from 0x80 up would be negative and count as below 0x20; the
        // cast keeps UTF-8 characters out of the escape branch.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

template <typename List, typename Append>
void appendList(std::string& out, const List& list, Append append)
{
    out += '[';
    bool first = true;
    for (const auto& item : list) {
        if (!first)
            out += ',';
        first = false;
        append(out, item);
    }
    out += ']';
}

void appendNumber(std::string& out, long long number)
{
    out += std::to_string(number);
}

void appendInt(std::string& out, int number)
{
    appendNumber(out, number);
}

} // namespace

std::string stateLine(const StateSnapshot& state)
{
    std::string out = "{\"ticks\":";
    appendNumber(out, state.ticks);
    out += ",\"visible\":";
    out += state.visible ? "true" : "false";
    out += ",\"mode\":";
    out += state.editor ? "\"editor\"" : "\"display\"";
    out += ",\"tip\":";
    appendString(out, state.tip);
    out += ",\"level\":";
    appendNumber(out, state.level);
    out += ",\"meters\":";
    appendList(out, state.meters, appendInt);
    out += ",\"entries\":";
    appendList(out, state.entries, appendString);
    out += ",\"flags\":";
    appendList(out, state.flags, appendInt);
    out += ",\"errors\":";
    appendList(out, state.errors, appendString);
    out += ",\"client\":[";
    appendNumber(out, state.clientX);
    out += ',';
    appendNumber(out, state.clientY);
    out += "],\"tray\":";
    appendList(out, state.tray, appendInt);
    out += ",\"trayProtocol\":";
    appendString(out, state.trayProtocol);
    out += ",\"trayItem\":";
    appendString(out, state.trayItem);
    out += '}';
    return out;
}

} // namespace kelvo
