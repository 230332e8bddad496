#pragma once
// How the repository reads lists of rows: each row on its own, so one row that cannot be read is skipped (and
// logged) and never costs the user the others. Internal to the repository.
#include "app/data/log.h"

#include "core/error.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <algorithm>
#include <optional>
#include <vector>

namespace app::rows {

// Reads one row with read (a row's fromMap, or any function of a row that throws when it cannot read it); none
// when the value is not a map or read throws.
template <typename Read>
auto readOne(const QJsonValue& value, const char* table, Read read)
    -> std::optional<std::decay_t<decltype(read(QJsonObject()))>> {
    if (!value.isObject()) {
        qCWarning(lcRepo) << "skipped a row of" << table << "that is not a map";
        return std::nullopt;
    }
    try {
        return read(value.toObject());
    } catch (...) {
        qCWarning(lcRepo) << "skipped an unreadable row of" << table << ":"
                          << core::errorText(std::current_exception());
        return std::nullopt;
    }
}

// Every readable row of the list, in order.
template <typename Read>
auto readEach(const QJsonArray& list, const char* table, Read read)
    -> QList<std::decay_t<decltype(read(QJsonObject()))>> {
    QList<std::decay_t<decltype(read(QJsonObject()))>> out;
    out.reserve(list.size());
    for (const auto& v : list)
        if (auto item = readOne(v, table, read)) out << std::move(*item);
    return out;
}

template <typename T>
QList<T> readAll(const QJsonArray& list, const char* table) {
    return readEach(list, table, &T::fromMap);
}

inline bool isDeleted(const QJsonObject& row) {
    const QJsonValue v = row.value(QStringLiteral("deleted_at"));
    return !(v.isNull() || v.isUndefined());
}

// Whether a list leaves out the rows marked deleted (deleted_at set) or shows them as the stream has them.
enum class DeletedRows { Kept, Skipped };

// The typed list of a live stream, kept from one event to the next. Every event brings the whole list again, but
// a change touches one row or a few, and the rows the feed did not touch are the very same values as before (or
// at least equal ones): only the stretch between the unchanged head and the unchanged tail is read again.
template <typename T>
class LiveList {
public:
    LiveList(const char* table, DeletedRows deleted) : table_(table), skipDeleted_(deleted == DeletedRows::Skipped) {}

    const QList<T>& update(const QJsonArray& next) {
        const qsizetype before = raw_.size(), after = next.size();
        qsizetype head = 0;
        while (head < before && head < after && same(raw_.at(head), next.at(head))) ++head;
        qsizetype tail = 0;
        while (tail < before - head && tail < after - head &&
               same(raw_.at(before - 1 - tail), next.at(after - 1 - tail)))
            ++tail;

        const auto from = kept_.begin() + head, to = kept_.begin() + (before - tail);
        qsizetype at = std::count(kept_.begin(), from, char(1));
        list_.remove(at, std::count(from, to, char(1)));
        std::vector<char> flags;
        flags.reserve(std::size_t(after - tail - head));
        // A list read whole (a stream's first) takes the room it needs, not the spare room that growing by one row
        // after another would leave it.
        if (list_.isEmpty()) list_.reserve(after - tail - head);
        for (qsizetype i = head; i < after - tail; ++i) {
            std::optional<T> item;
            const QJsonValue v = next.at(i);
            if (!(skipDeleted_ && isDeleted(v.toObject())))
                item = readOne(v, table_, &T::fromMap);
            flags.push_back(item ? 1 : 0);
            if (item) list_.insert(at++, std::move(*item));
        }
        kept_.insert(kept_.erase(from, to), flags.begin(), flags.end());
        raw_ = next;
        return list_;
    }

private:
    // Unchanged rows share their data with the previous list, which the comparison sees at once.
    static bool same(const QJsonValue& a, const QJsonValue& b) {
        return a.isObject() == b.isObject() && a.toObject() == b.toObject();
    }

    const char* table_;
    bool skipDeleted_;
    QJsonArray raw_;
    std::vector<char> kept_;  // per raw row: whether it is in list_
    QList<T> list_;
};

}  // namespace app::rows
