// The report: one self-contained HTML page of one block, or of A against B.
#ifndef REPORT_PAGE_H
#define REPORT_PAGE_H

#include "report_values.h"

#include <string>

// version: the tool's, for the head.
std::string report_page(const report_view &v, const std::string &version);

#endif
