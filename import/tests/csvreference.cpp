#include "csvreference.h"

#include "datetext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>

namespace CsvReference {

namespace {

enum class Kind
{
    Nothing,
    Amount,
    Date,
    Code,
    Reference,
    Text,
};

QByteArray bare(const QByteArray& text)
{
    QByteArray result = text.trimmed();
    if (result.size() >= 2 && result.startsWith('"') && result.endsWith('"'))
        result = result.mid(1, result.size() - 2).trimmed();
    return result;
}

bool isDigit(char character)
{
    return character >= '0' && character <= '9';
}

// What a field holds. In the amount field digits alone are an amount whatever their length;
// elsewhere digits alone that begin with a zero or run to ten or more are a reference.
Kind kindOf(const QByteArray& text, bool amountField)
{
    const QByteArray value = bare(text);
    if (value.isEmpty())
        return Kind::Nothing;
    int digits = 0;
    int letters = 0;
    int capitals = 0;
    for (const char character : value) {
        digits += isDigit(character) ? 1 : 0;
        letters += (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ? 1 : 0;
        capitals += character >= 'A' && character <= 'Z' ? 1 : 0;
    }
    if (!amountField && digits == value.size() && ((value.startsWith('0') && value.size() > 1) || value.size() >= 10))
        return Kind::Reference;
    double amount = 0.0;
    if (readAmount(value.constData(), amount) && std::fabs(amount) < 1e13)
        return Kind::Amount;
    if (digits > 0 && DateText::isReadableDateInEitherOrder(value.constData()))
        return Kind::Date;
    if (value.size() >= 2 && value.size() <= 4 && capitals == value.size())
        return Kind::Code;
    if (digits > 0 && digits >= letters)
        return Kind::Reference;
    return Kind::Text;
}

enum class Form
{
    Whole,
    Comma,
    Point,
};

// How an amount is written: a decimal separator with one or two digits after it, or whole; and
// whether the field begins with a blank (the second bit).
int formOf(const QByteArray& text)
{
    const int blank = text.startsWith(' ') || text.startsWith('\t') ? 4 : 0;
    QByteArray value = bare(text);
    while (!value.isEmpty() && !isDigit(value.back()))
        value.chop(1);
    const qsizetype separator = std::max(value.lastIndexOf(','), value.lastIndexOf('.'));
    const qsizetype after = value.size() - separator - 1;
    if (separator < 0 || after < 1 || after > 2)
        return int(Form::Whole) + blank;
    return int(value.at(separator) == ',' ? Form::Comma : Form::Point) + blank;
}

bool isDated(const QByteArrayList& fields, const Columns& columns)
{
    const QByteArray date = bare(fields.value(columns.date));
    return !date.isEmpty() && DateText::isReadableDateInEitherOrder(date.constData());
}

bool isBooking(const QByteArrayList& fields, const Columns& columns)
{
    return isDated(fields, columns) && kindOf(fields.value(columns.amount), true) == Kind::Amount;
}

// How a row ends against the widest row of the evidence.
enum class Ending
{
    Wide,
    ShortWritten,
    ShortOpen,
    Wider,
};

// A fact of the model, numbered: a kind in a column (the column times eight and the kind), a form of
// the amount, an ending.
using Fact = int;
constexpr int columnsKept = 48;
constexpr int formFact = columnsKept * 8;
constexpr int endingFact = formFact + 8;
constexpr int factCount = endingFact + 4;

// A reading of a line: its fields, how many fields after the purpose it joined, its facts without
// the ending, and what its balance columns hold.
struct Reading
{
    int joined = 0;
    QByteArrayList fields;
    // Its field count, and whether its last field is empty.
    int width = 0;
    bool endsEmpty = false;
    std::vector<Fact> facts;
    // For the balance in the first and second column after the amount field: the amounts of the
    // columns before it (0 where not an amount), whether it holds a balance, the balance.
    std::array<std::array<long long, 2>, 2> movement {};
    std::array<bool, 2> hasBalance {};
    std::array<long long, 2> balance {};
};

Ending endingOf(const Reading& reading, int widest)
{
    if (reading.width > widest)
        return Ending::Wider;
    if (reading.width == widest)
        return Ending::Wide;
    return reading.endsEmpty ? Ending::ShortOpen : Ending::ShortWritten;
}

Reading readingOf(const QByteArrayList& fields, int joined, const Columns& columns)
{
    Reading reading;
    reading.joined = joined;
    reading.fields = fields.mid(0, columns.purpose);
    QByteArray purpose = fields.value(columns.purpose);
    for (int piece = 1; piece <= joined; ++piece)
        purpose += ';' + fields.value(columns.purpose + piece);
    reading.fields << purpose;
    reading.fields += fields.mid(columns.purpose + 1 + joined);
    reading.width = int(reading.fields.size());
    reading.endsEmpty = reading.fields.last().trimmed().isEmpty();
    const int amount = columns.amount;
    for (int column = amount + 1; column < reading.fields.size(); ++column) {
        const Kind kind = kindOf(reading.fields.at(column), false);
        if (kind != Kind::Nothing)
            reading.facts.push_back(std::min(column, columnsKept - 1) * 8 + int(kind));
    }
    if (kindOf(reading.fields.value(amount), true) == Kind::Amount)
        reading.facts.push_back(formFact + formOf(reading.fields.value(amount)));
    for (int at = 0; at < 2; ++at) {
        const int column = amount + 1 + at;
        reading.hasBalance[std::size_t(at)] = kindOf(reading.fields.value(column), false) == Kind::Amount;
        reading.balance[std::size_t(at)]
            = reading.hasBalance[std::size_t(at)] ? centsOf(reading.fields.value(column)) : 0;
        for (int before = 0; before <= at; ++before) {
            const QByteArray field = reading.fields.value(amount + before);
            reading.movement[std::size_t(at)][std::size_t(before)]
                = kindOf(field, before == 0) == Kind::Amount ? centsOf(field) : 0;
        }
    }
    return reading;
}

// The readings of a booking: as it stands, and joined with one or two fields where the field then
// in the amount field holds an amount, or is empty with an amount after it (a credit under debit
// and credit); joined with two, the first of them is not empty.
std::vector<Reading> readingsOf(const QByteArrayList& fields, const Columns& columns)
{
    std::vector<Reading> readings { readingOf(fields, 0, columns) };
    const int amount = columns.amount;
    const auto kindAt = [&fields](int column) { return kindOf(fields.value(column), false); };
    const auto movedHere = [&kindAt](int column) {
        return kindAt(column) == Kind::Amount
            || (kindAt(column) == Kind::Nothing && kindAt(column + 1) == Kind::Amount);
    };
    if (movedHere(amount + 1))
        readings.push_back(readingOf(fields, 1, columns));
    if (kindAt(amount + 1) != Kind::Nothing && movedHere(amount + 2))
        readings.push_back(readingOf(fields, 2, columns));
    return readings;
}

// A dated line below the titles as the balances read it: a booking with its readings, or a line
// that is no booking (a balance-only line, a credit) read as it stands.
struct Member
{
    int booking = -1;
    const Reading* asItStands = nullptr;
};

// A way to read the balances: the balance column (the first or second after the amount field),
// the order (as written or reversed) and the signs of the amount columns before the balance.
constexpr int balanceReadings = 12;

// For each way to read the balances of one explanation: how many balances follow from an earlier
// one and the movements between, and how many do not (the first balance is neither).
using BalanceCounts = std::array<std::pair<int, int>, balanceReadings>;

BalanceCounts balanceCounts(const std::vector<Member>& members, const std::vector<const Reading*>& chosen)
{
    BalanceCounts counts {};
    int way = 0;
    for (int column = 0; column < 2; ++column) {
        for (const bool reversed : { false, true }) {
            for (int signs = 0; signs < 4; ++signs) {
                // With the first column the amount's sign alone counts.
                if (column == 0 && signs >= 2)
                    continue;
                const std::array<int, 2> sign { signs & 1 ? -1 : 1, signs & 2 ? -1 : 1 };
                auto& [follow, broken] = counts[std::size_t(way++)];
                // The balances so far, each less the movements up to it: a balance follows from an
                // earlier one where the two differ by the movements between them.
                std::vector<long long> earlier;
                long long moved = 0;
                for (std::size_t step = 0; step < members.size(); ++step) {
                    const Member& member = members[reversed ? members.size() - 1 - step : step];
                    const Reading& reading
                        = member.booking >= 0 ? *chosen[std::size_t(member.booking)] : *member.asItStands;
                    for (int before = 0; before <= column; ++before)
                        moved += sign[std::size_t(before)] * reading.movement[std::size_t(column)][std::size_t(before)];
                    if (!reading.hasBalance[std::size_t(column)])
                        continue;
                    const long long base = reading.balance[std::size_t(column)] - moved;
                    if (!earlier.empty())
                        ++(std::find(earlier.begin(), earlier.end(), base) != earlier.end() ? follow : broken);
                    earlier.push_back(base);
                }
            }
        }
    }
    return counts;
}

// The exceptions of one explanation: each booking read joined and each fact of a joined reading
// that no booking as it stands gives; each fact that one booking as it stands alone gives; each
// balance that does not follow from the one before, where the balances run.
int exceptionsOf(const std::vector<Member>& members, const std::vector<const Reading*>& chosen,
    const BalanceCounts& counts, const std::array<bool, balanceReadings>& running)
{
    // The evidence: the dated lines read as they stand, bookings or not.
    const auto readingOfMember = [&chosen](const Member& member) {
        return member.booking >= 0 ? chosen[std::size_t(member.booking)] : member.asItStands;
    };
    int widest = 0;
    for (const Member& member : members) {
        const Reading* reading = readingOfMember(member);
        if (reading->joined == 0)
            widest = std::max(widest, reading->width);
    }
    std::array<int, factCount> given {};
    for (const Member& member : members) {
        const Reading* reading = readingOfMember(member);
        if (reading->joined > 0)
            continue;
        for (const Fact fact : reading->facts)
            ++given[std::size_t(fact)];
        ++given[std::size_t(endingFact + int(endingOf(*reading, widest)))];
    }
    // Where the file's balances run: the balances that do not follow, in the way of reading them
    // that leaves the fewest.
    int exceptions = 0;
    if (std::find(running.begin(), running.end(), true) != running.end()) {
        exceptions = std::numeric_limits<int>::max();
        for (int way = 0; way < balanceReadings; ++way) {
            if (running[std::size_t(way)])
                exceptions = std::min(exceptions, counts[std::size_t(way)].second);
        }
    }
    for (std::size_t booking = 0; booking < chosen.size(); ++booking) {
        const Reading& reading = *chosen[booking];
        const auto exceptional = [&given, &reading](Fact fact) {
            return reading.joined > 0 ? given[std::size_t(fact)] == 0 : given[std::size_t(fact)] == 1;
        };
        for (const Fact fact : reading.facts)
            exceptions += exceptional(fact) ? 1 : 0;
        // A joined reading is not held to how the evidence's rows end, only to its width.
        const Ending ending = endingOf(reading, widest);
        if (reading.joined == 0 || ending == Ending::Wider)
            exceptions += exceptional(endingFact + int(ending)) ? 1 : 0;
        exceptions += reading.joined > 0 ? 1 : 0;
    }
    return exceptions;
}

QByteArrayList splitLines(const QByteArray& content)
{
    QByteArrayList lines = content.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines) {
        while (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

} // namespace

long long centsOf(const QByteArray& amount)
{
    double value = 0.0;
    readAmount(bare(amount).constData(), value);
    return std::llround(value * 100.0);
}

std::vector<Line> read(const QByteArray& content, char delimiter, const Columns& columns)
{
    std::vector<Line> lines;
    const QByteArrayList texts = splitLines(content);
    for (int index = 0; index < texts.size(); ++index) {
        if (texts.at(index).trimmed().isEmpty())
            continue;
        Line line;
        line.line = index + 1;
        line.fields = texts.at(index).split(delimiter);
        line.amount = line.fields.value(columns.amount);
        lines.push_back(line);
    }
    // The titles: the first line naming the date and amount columns with a booking below it.
    const auto names = [&columns](const QByteArrayList& fields) {
        const QByteArray amount = bare(fields.value(columns.amount));
        return DateText::hasLetter(bare(fields.value(columns.date)).constData())
            && DateText::hasLetter(amount.constData()) && !isReadableAmount(amount.constData());
    };
    std::size_t titles = lines.size();
    for (std::size_t at = 0; at < lines.size() && titles == lines.size(); ++at) {
        if (!names(lines[at].fields))
            continue;
        for (std::size_t below = at + 1; below < lines.size(); ++below) {
            if (isBooking(lines[below].fields, columns)) {
                titles = at;
                break;
            }
        }
    }
    if (titles == lines.size())
        return lines;
    // The bookings with their readings, and the dated lines the balances read.
    std::vector<std::size_t> bookingLines;
    std::vector<std::vector<Reading>> readings;
    std::vector<Reading> others;
    others.reserve(lines.size());
    std::vector<Member> members;
    for (std::size_t at = titles + 1; at < lines.size(); ++at) {
        Line& line = lines[at];
        if (line.fields == lines[titles].fields)
            continue;
        if (!isBooking(line.fields, columns)) {
            line.verdict = Verdict::Lacks;
            if (isDated(line.fields, columns)) {
                others.push_back(readingOf(line.fields, 0, columns));
                members.push_back({ -1, &others.back() });
            }
            continue;
        }
        members.push_back({ int(readings.size()), nullptr });
        bookingLines.push_back(at);
        readings.push_back(readingsOf(line.fields, columns));
    }
    // Every explanation: one reading per booking. First the ways of reading the balances in which
    // the file's balances run: in some explanation at least one follows and no fewer follow than
    // not. Then the exceptions of each explanation.
    const std::size_t count = readings.size();
    std::vector<std::size_t> choice(count, 0);
    std::vector<const Reading*> chosen(count);
    const auto next = [&choice, &readings, count]() {
        std::size_t booking = 0;
        while (booking < count && ++choice[booking] == readings[booking].size())
            choice[booking++] = 0;
        return booking < count;
    };
    std::array<bool, balanceReadings> running {};
    std::vector<BalanceCounts> countsOf;
    do {
        for (std::size_t booking = 0; booking < count; ++booking)
            chosen[booking] = &readings[booking][choice[booking]];
        const BalanceCounts& counts = countsOf.emplace_back(balanceCounts(members, chosen));
        for (int way = 0; way < balanceReadings; ++way) {
            const auto [follow, broken] = counts[std::size_t(way)];
            running[std::size_t(way)] = running[std::size_t(way)] || (follow >= 1 && follow >= broken);
        }
    } while (next());
    int fewest = -1;
    std::vector<std::set<int>> readIn(count);
    for (std::size_t explanation = 0;; ++explanation) {
        for (std::size_t booking = 0; booking < count; ++booking)
            chosen[booking] = &readings[booking][choice[booking]];
        const int exceptions = exceptionsOf(members, chosen, countsOf[explanation], running);
        if (exceptions >= 0 && (fewest < 0 || exceptions <= fewest)) {
            if (exceptions < fewest || fewest < 0) {
                fewest = exceptions;
                readIn.assign(count, {});
            }
            for (std::size_t booking = 0; booking < count; ++booking)
                readIn[booking].insert(int(choice[booking]));
        }
        if (!next())
            break;
    }
    for (std::size_t booking = 0; booking < count; ++booking) {
        Line& line = lines[bookingLines[booking]];
        const std::set<int>& used = readIn[booking];
        const int joined = used.size() > 1 ? *std::next(used.begin()) : *used.begin();
        line.joinedAmount = readings[booking][std::size_t(joined)].fields.value(columns.amount);
        if (used.size() > 1)
            line.verdict = Verdict::BothReadings;
        else
            line.verdict = joined == 0 ? Verdict::Booked : Verdict::Joined;
    }
    return lines;
}

} // namespace CsvReference
