#include "terminal/backend_factory.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace felt {
namespace {

// A name nobody knows must say which ones there are, not fall back to some back end.
TEST(BackendFactory, UnknownNameIsRefusedWithTheKnownOnes) {
  for (const char* name : {"webs", "", "Terminal", "scripted "}) {
    SCOPED_TRACE(name);
    try {
      make_backend(name);
      ADD_FAILURE() << "a back end was made";
    } catch (const std::invalid_argument& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("'" + std::string(name) + "'"), std::string::npos) << what;
      for (const std::string& known : backend_names()) {
        EXPECT_NE(what.find(known), std::string::npos) << what;
      }
    }
  }
  EXPECT_EQ(backend_names(), (std::vector<std::string>{"terminal", "scripted", "web"}));
}

}  // namespace
}  // namespace felt
