/*
 * Renders a state snapshot as one JSON object, built by appending to a single string in a fixed
 * key order. Text values pass through appendString, which makes them valid UTF-8 and escapes them,
 * while the fixed keys are written as literals with their quotes and commas in place. Lists go
 * through appendList, which puts brackets round what appendJoined separates. No newline is added
 * at the end.
 */
#include "app/StateLine.h"

#include "core/ValidUtf8.h"

#include <cstdio>

namespace kelvo {

namespace {

void appendString(std::string& out, const std::string& text)
{
    out += '"';
    // JSON is UTF-8; a path in another encoding would make the line unreadable.
    for (char c : validUtf8(text)) {
        // Where char is signed, the bytes of a non-ASCII character are negative and would pass the
        // control character test below; as unsigned they are 0x80 or more and are copied
        // unchanged.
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

// The items, each written by append, with commas between them.
template <typename List, typename Append>
void appendJoined(std::string& out, const List& list, Append append)
{
    // The comma goes before every item but the first, so an empty list adds nothing and appendList
    // gives [].
    bool first = true;
    for (const auto& item : list) {
        if (!first)
            out += ',';
        first = false;
        append(out, item);
    }
}

template <typename List, typename Append>
void appendList(std::string& out, const List& list, Append append)
{
    out += '[';
    appendJoined(out, list, append);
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
    out += "],\"clientOrigin\":";
    out += state.clientOnScreen ? "\"screen\"" : "\"window\"";
    out += ",\"tray\":";
    appendList(out, state.tray, appendInt);
    out += ",\"trayProtocol\":";
    appendString(out, state.trayProtocol);
    out += ",\"trayItem\":";
    appendString(out, state.trayItem);
    // Here appendJoined is used without appendList, because the members belong in an object's
    // braces: each control becomes its name as key and its rect as an array.
    out += ",\"controls\":{";
    appendJoined(out, state.controls, [](std::string& text, const ControlPlace& control) {
        appendString(text, control.name);
        text += ':';
        appendList(text, control.rect, appendInt);
    });
    out += "},\"shown\":";
    // A hidden control still has its place under "controls"; with A shown and B hidden, both are
    // listed there, but "shown" is ["A"].
    std::vector<std::string> shown;
    for (const ControlPlace& control : state.controls) {
        if (control.shown)
            shown.push_back(control.name);
    }
    appendList(out, shown, appendString);
    out += ",\"active\":";
    out += state.active ? "true" : "false";
    out += ",\"toggles\":";
    appendNumber(out, state.toggles);
    out += ",\"attention\":";
    out += state.attention ? "true" : "false";
    out += '}';
    return out;
}

} // namespace kelvo
