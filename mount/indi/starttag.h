#pragma once

#include <QString>
#include <QXmlStreamAttributes>

// The attributes of one start tag read on its own ("<name ...>" or "<name .../>"), so that
// entities and both kinds of quotes count as XML has them. Empty when the tag is not
// well-formed.
QXmlStreamAttributes start_tag_attributes(QString tag);

// Where the tag opening at from ends: the first ">" outside a quoted attribute value (a quote
// after "="). -1 when the text ends first.
int start_tag_end(const QString &text, int from);
