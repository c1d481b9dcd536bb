#pragma once
// The one-line description of the operating system that the interface driver
// writes to the trace log at every switch-on.
#include <string>

namespace railvox {

class VersionQuery;
struct VersionInfo;

// The text for one answer of the version query.
std::string DescribeVersion(const VersionInfo& info);

// Queries `query` and sets `description`; leaves it as it was, and answers
// false, when the query fails.
bool DescribeSystem(const VersionQuery& query, std::string& description);

} // namespace railvox
