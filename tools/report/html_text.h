// Text from the tree, a file name or a block made safe to stand in an HTML
// page: as element content or as a quoted attribute value.
#ifndef HTML_TEXT_H
#define HTML_TEXT_H

#include <string>

// &, <, >, " and ' as character references; bytes that are not UTF-8 as
// U+FFFD; control characters other than tab and newline as the visible text
// \xNN (a page may not hold them, and a reader should see them). Safe inside
// an element and inside an attribute value in double or single quotes.
std::string html_escape(const std::string &text);

// A name made into an id and fragment: letters, digits and _ kept, every
// other byte as -XX (its hex), so two names never give the same id.
std::string html_id(const std::string &name);

#endif
