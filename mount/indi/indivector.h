#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// One INDI message read once, as IndiStreamFramer hands it on: the element, the attributes
// Mirvalo uses, and the elements directly inside it in the order of the wire.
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

    // An empty tag when the bytes hold no element.
    static IndiVector read(const QByteArray &message);

    bool is_definition() const;
    bool is_update() const;
    // The text of the last element of that name, when there is one.
    std::optional<QString> text_of(const QString &element) const;
};
