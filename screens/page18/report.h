// The daily report's control ids and the inserts of its template (10240).
#pragma once

#include <string>
#include <vector>

#include "screens/inserts.h"

namespace page18 {

constexpr int kTheatreEdge = 28001, kTheatreText = 28005, kReportEdge = 28006, kReportText = 28010;
// The click the screen posts itself to go back when it has no page.
constexpr int kLeave = 28000;
constexpr int kReportInserts = 40;

using screens::Inserts;

Inserts ReportInserts();

}  // namespace page18
