// One retouch mark of a photo as the web service keeps it: a text of five fields joined
// by "-", without spaces:
//
//   x,y,width,height - shape - number - colour - note
//   412,230,140,95-1-3-#ff0000-去痘
//
// The rectangle is in pixels of the mark tool's picture label; the shape is 1 for a
// square (rectangle) and 0 for an ellipse; the number counts from 1; the colour is "#"
// and six lower-case hexadecimal digits; the note is the plain text as typed, line
// breaks included. The first four fields never hold a "-" (the writer keeps every
// number at 0 or above), so the note is everything after the fourth "-" and may hold
// "-" itself. The mark tool writes and reads these texts; the production sheet reads
// the number and the note.
#pragma once

#include <QRect>
#include <QString>

class MarkString {
public:
    enum Shape { Ellipse = 0, Square = 1 };
    // The highest mark number taken for a marker. The mark tool keeps every number from 1
    // to the highest one seen, so a number far past any real mark set must not reach it.
    static constexpr int maxNumber = 9999;

    MarkString() = default;
    MarkString(const QRect& rect, int shape, int number, const QString& colour, const QString& note);

    // Reads a stored text field by field. Whatever is missing or not a number keeps
    // its default (empty rectangle, shape -1, number 0, empty colour and note); check
    // isValid before drawing the mark.
    static MarkString parse(const QString& text);

    // The stored text. x, y, width and height below 0 are written as 0; the colour is
    // written as "#rrggbb" in lower case (a colour name such as "red" is converted; a
    // text that names no colour is written as it is).
    QString toString() const;

    // A text that can be shown as a marker: five fields, four whole numbers in the
    // first, shape 0 or 1, a number from 1 to maxNumber and a colour that names a colour.
    bool isValid() const { return m_valid; }
    // Whether the text had all five fields (the production sheet prints number and note
    // of any such text, and leaves both empty for a shorter one).
    bool hasAllFields() const { return m_complete; }

    QRect rect() const { return m_rect; }
    int shape() const { return m_shape; }
    int number() const { return m_number; }
    QString colour() const { return m_colour; }
    QString note() const { return m_note; }

    bool operator==(const MarkString& other) const;
    bool operator!=(const MarkString& other) const { return !(*this == other); }

    // The colour text as the web service keeps it: "#rrggbb" in lower case for any
    // colour name or "#RGB"/"#RRGGBB" text; other text unchanged.
    static QString colourText(const QString& colour);

private:
    QRect m_rect;
    int m_shape = -1;
    int m_number = 0;
    QString m_colour;
    QString m_note;
    bool m_valid = false;
    bool m_complete = false;
};
