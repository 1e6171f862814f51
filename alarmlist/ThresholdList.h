#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

/// The alarm thresholds. Entries stay sorted by the bytes of their UTF-8 text
/// ("" before "100" before "20") whatever order they arrive in; the same text may
/// stand twice, a later arrival after the earlier. Each entry's number is read
/// once, when the entry comes in, so a tick compares integers only.
class ThresholdList {
public:
    ThresholdList() = default;
    /// A list of the given texts.
    explicit ThresholdList(const std::vector<std::string>& texts);

    std::size_t size() const { return entries_.size(); }
    std::string_view text(std::size_t row) const;
    /// The entry's number; an entry whose text is not a whole number throws the
    /// conversion error "'<text>' ist kein gültiger Integerwert".
    std::int32_t number(std::size_t row) const
    {
        const Entry& entry = entries_[row];
        if (!entry.isNumber)
            throwNotANumber(row);
        return entry.number;
    }
    /// Every entry's text, in list order.
    std::vector<std::string> texts() const;

    /// The row an entry with this text would take: after every entry whose text
    /// sorts before it or equals it.
    std::size_t rowFor(std::string_view text) const;
    /// Adds one entry at rowFor(text). When it fails, the list is as it was.
    void insert(std::string text);
    /// Removes, in one pass, every entry whose row is marked; `marked` has one
    /// element per entry.
    void erase(const std::vector<bool>& marked);
    /// Exchanges the entries with another list's. Unlike a move, it leaves no
    /// buffer of the old entries behind in this one.
    void swap(ThresholdList& other) noexcept
    {
        chars_.swap(other.chars_);
        entries_.swap(other.entries_);
    }

private:
    struct Entry {
        /// One past the text's last byte in chars_; the text begins where the
        /// entry before ends.
        std::size_t end;
        std::int32_t number;
        bool isNumber;
    };

    std::size_t begin(std::size_t row) const { return row == 0 ? 0 : entries_[row - 1].end; }
    [[noreturn]] void throwNotANumber(std::size_t row) const;
    static Entry converted(std::string_view text, std::size_t end);

    /// The texts one after another in list order, without separators.
    std::string chars_;
    std::vector<Entry> entries_;
};

} // namespace kelvo
