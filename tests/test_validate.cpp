// validate's choice of cases, without running them: pelvaro-cli validate
// --case runs the cases named in the table's own order, each once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "validate/ValidateCheck.h"

namespace {

TEST(ValidateCheck, CasesRunInTheTablesOrderEachOnce)
{
    const std::vector<ValidateCase>& all = ValidateCases();
    // With at least three entries, first, second and last sit at different positions, so the
    // reversed pair below differs from table order.
    ASSERT_GE(all.size(), 3u);
    const std::string first = all[0].Name, second = all[1].Name, last = all.back().Name;
    struct Case {
        std::vector<std::string> names;
        std::vector<size_t> which;
    };
    std::vector<size_t> every;
    for (size_t i = 0; i < all.size(); i++) every.push_back(i);
    // No names selects the whole table; last before first still gives 0, then size - 1; the second
    // name given twice gives index 1 once.
    const Case cases[] = {
        {{}, every},
        {{last, first}, {0, all.size() - 1}},
        {{second, second}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.names));
        std::vector<size_t> which;
        std::string unknown;
        ASSERT_TRUE(SelectValidateCases(c.names, &which, &unknown)) << unknown;
        EXPECT_EQ(which, c.which);
    }
    std::vector<size_t> which;
    std::string unknown;
    // One known name is not enough: the call fails, and of two unknown names the earlier is
    // reported.
    EXPECT_FALSE(SelectValidateCases({first, "no-such-case", "nor-this"}, &which, &unknown));
    EXPECT_EQ(unknown, "no-such-case");
}

}   // namespace
