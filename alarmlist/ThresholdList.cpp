/*
 * Keeps the threshold texts back to back in one string, each entry holding only where its text
 * ends and the number read from it. Constructor and insert bring in texts through converted, and
 * every change must keep the ends in step with the string, since begin and text cut by them.
 */
#include "alarmlist/ThresholdList.h"

#include "alarmlist/IntegerConversion.h"

#include <algorithm>
#include <numeric>

namespace kelvo {

std::string_view ThresholdList::text(std::size_t row) const
{
    const std::size_t from = begin(row);
    return std::string_view(chars_).substr(from, entries_[row].end - from);
}

std::vector<std::string> ThresholdList::texts() const
{
    std::vector<std::string> texts;
    texts.reserve(size());
    for (std::size_t row = 0; row < size(); ++row)
        texts.emplace_back(text(row));
    return texts;
}

ThresholdList::Entry ThresholdList::converted(std::string_view text, std::size_t end)
{
    // The 0 for a text that is no number is only a filler: number() checks isNumber first and
    // throws instead of returning it.
    const auto number = tryStrToInt(text);
    return {end, number.value_or(0), number.has_value()};
}

ThresholdList::ThresholdList(const std::vector<std::string>& texts)
{
    // Sorted once and laid out in one go: a file of a million lines must not take
    // a million sorted inserts. Stable, so equal texts keep their arrival order.
    std::vector<std::size_t> order(texts.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&texts](std::size_t a, std::size_t b) { return texts[a] < texts[b]; });

    std::size_t bytes = 0;
    for (const auto& text : texts)
        bytes += text.size();
    chars_.reserve(bytes);
    entries_.reserve(texts.size());
    for (const std::size_t from : order) {
        chars_ += texts[from];
        entries_.push_back(converted(texts[from], chars_.size()));
    }
}

std::size_t ThresholdList::rowFor(std::string_view text) const
{
    std::size_t low = 0;
    std::size_t high = size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        // Equal texts send the search on to the right: among "100", "100", "20", the text "100"
        // gets row 2, after its twins.
        if (this->text(middle) <= text)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void ThresholdList::insert(std::string text)
{
    const std::size_t row = rowFor(text);
    const std::size_t at = begin(row);
    const std::size_t length = text.size();
    // What can fail (allocating) comes first and changes nothing that is seen.
    chars_.reserve(chars_.size() + length);
    const auto position = entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(row),
                                          converted(text, at + length));
    chars_.insert(at, text);
    // With "100" and "20" ending at 3 and 5, inserting "15" at row 1 gives it end 5 and moves that
    // of "20" to 7.
    for (auto after = position + 1; after != entries_.end(); ++after)
        after->end += length;
}

void ThresholdList::erase(const std::vector<bool>& marked)
{
    // The kept entries move up over the removed ones, texts and all, in one sweep.
    std::size_t kept = 0;
    std::size_t keptEnd = 0;
    std::size_t from = 0;
    for (std::size_t row = 0; row < size(); ++row) {
        // A copy, because the slot may be overwritten below while the old end is still needed as
        // the next start.
        const Entry entry = entries_[row];
        if (!marked[row]) {
            const std::size_t length = entry.end - from;
            // Source and target may overlap, which move allows and a plain copy does not.
            std::char_traits<char>::move(&chars_[keptEnd], &chars_[from], length);
            keptEnd += length;
            entries_[kept++] = {keptEnd, entry.number, entry.isNumber};
        }
        from = entry.end;
    }
    chars_.resize(keptEnd);
    entries_.resize(kept);
    chars_.shrink_to_fit();
    entries_.shrink_to_fit();
}

void ThresholdList::throwNotANumber(std::size_t row) const
{
    throw notAnInteger(text(row));
}

} // namespace kelvo
