/*
 * Converts a mark between its stored text and separate fields. parse reads the text and judges it
 * on the way, the constructor judges given values by the same limits for shape, number and colour,
 * and toString writes the form parse reads. Completeness and validity are kept apart, so a mark
 * with five fields but a bad number is complete and not valid.
 */
#include "markstring.h"

#include <QColor>
#include <QStringList>

namespace {

const QChar kSeparator = QLatin1Char('-');

// A whole decimal number, digits only (as the writer produces them).
bool readNumber(const QString& text, int* out) {
    if (text.isEmpty())
        return false;
    // toInt alone would also take a sign or surrounding spaces.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // Digits too many for an int fail here and leave out untouched.
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (ok)
        *out = value;
    return ok;
}

}  // namespace

MarkString::MarkString(const QRect& rect, int shape, int number, const QString& colour, const QString& note)
    : m_rect(rect), m_shape(shape), m_number(number), m_colour(colourText(colour)), m_note(note) {
    m_complete = true;
    m_valid = (shape == Ellipse || shape == Square) && number >= 1 && number <= maxNumber &&
              QColor::isValidColor(colour);
}

QString MarkString::colourText(const QString& colour) {
    if (!QColor::isValidColor(colour))
        return colour;
    // HexRgb drops any alpha: "#80ff0000" becomes "#ff0000".
    return QColor(colour).name(QColor::HexRgb);
}

MarkString MarkString::parse(const QString& text) {
    MarkString mark;
    // Split only the first four separators: the note keeps every "-" it holds.
    const QStringList head = text.split(kSeparator);
    if (head.size() < 5) {
        // Take what there is by position; such a text is never shown as a marker.
        int value = 0;
        if (head.size() > 1 && readNumber(head.at(1), &value))
            mark.m_shape = value;
        if (head.size() > 2 && readNumber(head.at(2), &value))
            mark.m_number = value;
        if (head.size() > 3)
            mark.m_colour = head.at(3);
        return mark;
    }
    mark.m_complete = true;
    mark.m_colour = head.at(3);
    // Taken from the whole text, since head is cut at each "-" of the note too:
    // "1,2,3,4-1-3-red-a-b" gives the note "a-b".
    mark.m_note = text.section(kSeparator, 4);

    bool ok = true;
    const QStringList box = head.at(0).split(QLatin1Char(','));
    int numbers[4] = {0, 0, 0, 0};
    if (box.size() == 4) {
        for (int i = 0; i < 4; ++i)
            ok = readNumber(box.at(i), &numbers[i]) && ok;
    } else {
        ok = false;
    }
    // The rectangle is set whole or not at all: "1,2,x,4" leaves it empty, while shape and number
    // are still read below.
    if (ok)
        mark.m_rect = QRect(numbers[0], numbers[1], numbers[2], numbers[3]);

    int value = 0;
    if (readNumber(head.at(1), &value))
        mark.m_shape = value;
    else
        ok = false;
    if (readNumber(head.at(2), &value))
        mark.m_number = value;
    else
        ok = false;

    mark.m_valid = ok && (mark.m_shape == Ellipse || mark.m_shape == Square) && mark.m_number >= 1 &&
                   mark.m_number <= maxNumber && QColor::isValidColor(mark.m_colour);
    return mark;
}

QString MarkString::toString() const {
    // A minus sign would read as a separator and shift the later fields.
    const QString box = QStringLiteral("%1,%2,%3,%4")
                            .arg(qMax(0, m_rect.x()))
                            .arg(qMax(0, m_rect.y()))
                            .arg(qMax(0, m_rect.width()))
                            .arg(qMax(0, m_rect.height()));
    return QStringList{box, QString::number(qMax(0, m_shape)), QString::number(qMax(0, m_number)),
                       colourText(m_colour), m_note}
        .join(kSeparator);
}

bool MarkString::operator==(const MarkString& other) const {
    // parse keeps the colour as stored, so both sides are normalised first: "red" equals
    // "#ff0000".
    return m_rect == other.m_rect && m_shape == other.m_shape && m_number == other.m_number &&
           colourText(m_colour) == colourText(other.m_colour) && m_note == other.m_note &&
           m_valid == other.m_valid && m_complete == other.m_complete;
}
