// The daily report's control ids and the inserts of its template (10240).
#pragma once

#include <string>
#include <vector>

namespace page18 {

constexpr int kTheatreEdge = 28001, kTheatreText = 28005, kReportEdge = 28006, kReportText = 28010;
// The click the screen posts itself to go back when it has no page.
constexpr int kLeave = 28000;
constexpr int kReportInserts = 40;

// The insert texts, %1 first.
class Inserts {
public:
    explicit Inserts(int count) : texts_(static_cast<size_t>(count)) {}
    std::string& operator[](int number) { return texts_.at(static_cast<size_t>(number - 1)); }
    const std::string& operator[](int number) const { return texts_.at(static_cast<size_t>(number - 1)); }
    int Count() const { return static_cast<int>(texts_.size()); }
    // Null-terminated, valid while this object is unchanged.
    const char* const* Arguments() const;

private:
    std::vector<std::string> texts_;
    mutable std::vector<const char*> arguments_;
};

Inserts ReportInserts();

}  // namespace page18
