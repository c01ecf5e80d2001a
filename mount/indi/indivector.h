#pragma once

#include <QList>
#include <QString>
#include <optional>

class QXmlStreamReader;

// One INDI message read once, by IndiStreamFramer as it checks the message: the element, the
// attributes Mirvalo uses, and the elements directly inside it in the order of the wire.
struct IndiVector
{
    struct Element
    {
        QString tag;
        QString name;
        QString label;
        QString text; // the text directly inside, trimmed
    };

    QString tag; // defSwitchVector, setNumberVector, message, delProperty, ...
    QString device;
    QString name;
    QString state;
    QString message;
    QList<Element> elements;

    // Reads one message to its end. When it is not well-formed XML, error tells where and why,
    // and what was read is of no use.
    static IndiVector read(const QString &message, QString &error);

    bool is_definition() const { return is_definition_tag(tag); }
    // Whether a message of this element defines a property (def...Vector).
    static bool is_definition_tag(const QString &tag);
    bool is_update() const;
    // The text of the last element of that name, when there is one.
    std::optional<QString> text_of(const QString &element) const;

private:
    static void read_into(QXmlStreamReader &xml, IndiVector &vector);
};
