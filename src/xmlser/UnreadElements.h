#pragma once

#include <QStringList>

namespace XmlSerialization {

// A record that learns which elements of its file the reader passed over: elements that name none
// of its properties, and children of one of its array elements that are not items. Files of a
// newer or foreign version hold such elements; the program tells the user rather than drop them
// silently. A record that does not derive from this is read as before.
class UnreadElements
{
public:
    virtual ~UnreadElements() = default;

    // Each element's name, or the array element's name, "/", and the element's name.
    QStringList unreadElements;
};

} // namespace XmlSerialization
