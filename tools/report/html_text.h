// Text from the tree, a file name or a block made safe to stand in an HTML
// page: as element content or as a quoted attribute value.
#ifndef HTML_TEXT_H
#define HTML_TEXT_H

#include <string>

// &, <, >, " and ' as character references; control characters other than
// tab and newline, and bytes that are not UTF-8, as the visible text \xNN,
// as the tool's other outputs show them (shown_text.h). Safe inside an
// element and inside an attribute value in double or single quotes.
std::string html_escape(const std::string &text);

// A name made into an id and fragment: letters, digits and _ kept, every
// other byte as -XX (its hex), so two names never give the same id.
std::string html_id(const std::string &name);

#endif
