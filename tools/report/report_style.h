// The page's one style sheet: light and dark colour schemes, print.
#ifndef REPORT_STYLE_H
#define REPORT_STYLE_H

extern const char report_style[];

#endif
