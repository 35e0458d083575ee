// The capability list: labels and arguments in any case, runs of blanks,
// and nothing listed once cleared.
#include "nntp/capabilities.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerCapabilities, LabelsAndArgumentsAreFoundInAnyCase) {
  ServerCapabilities caps;
  caps.Add("VERSION 2");
  caps.Add("hdr");
  caps.Add("Compress  \tgzip DEFLATE");
  caps.Add("   ");
  caps.Add("LIST ACTIVE NEWSGROUPS OVERVIEW.FMT");
  EXPECT_TRUE(caps.Has("HDR"));
  EXPECT_TRUE(caps.Has("hdr"));
  EXPECT_FALSE(caps.Has("OVER"));
  // An argument is not a label, and a label is not its own argument.
  EXPECT_FALSE(caps.Has("OVERVIEW.FMT"));
  EXPECT_FALSE(caps.HasArgument("COMPRESS", "COMPRESS"));
  EXPECT_TRUE(caps.HasArgument("COMPRESS", "deflate"));
  EXPECT_TRUE(caps.HasArgument("compress", "GZIP"));
  EXPECT_FALSE(caps.HasArgument("HDR", "DEFLATE"));
  // A word that only begins like the label is another one.
  caps.Add("HDRX");
  caps.Clear();
  EXPECT_FALSE(caps.Has("HDR"));
  EXPECT_FALSE(caps.HasArgument("COMPRESS", "DEFLATE"));
}

TEST(ServerCapabilities, APrefixOfALabelIsNotTheLabel) {
  ServerCapabilities caps;
  caps.Add("OVERX MSGID");
  EXPECT_FALSE(caps.Has("OVER"));
  EXPECT_FALSE(caps.HasArgument("OVER", "MSGID"));
}

}  // namespace
