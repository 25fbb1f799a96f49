// Which file names each watcher filter takes: extensions are exact and case-sensitive.
#include "watch/file_filters.hpp"

#include <gtest/gtest.h>

namespace nalvo::watch {
namespace {

struct FilterCase {
  const char* path;
  bool markdown;
  bool html;
  bool diagram;
};

TEST(FileFilters, TakeExactlyTheirOwnNames) {
  const FilterCase cases[] = {
      {"/d/notes/ws/n.md", true, false, false},
      {"/d/notes/ws/a.b.md", true, false, false},
      {"/d/notes/ws/x.MD", false, false, false},
      {"/d/notes/ws/x.Md", false, false, false},
      {"/d/notes/ws/.md", false, false, false},  // only a leading dot: no extension
      {"/d/notes/ws/..md", true, false, false},
      {"/d/notes/ws/md", false, false, false},
      {"/d/notes/ws/n.md.tmp", false, false, false},
      {"/d/notes/ws/.n.md.123-0.tmp", false, false, false},  // the store's temporary files
      {"/d/notes/ws/n.markdown", false, false, false},
      {"/d/notes/ws/\xff\xfe.md", true, false, false},  // the extension alone decides
      {"/d/html/ws/p.html", false, true, false},
      {"/d/html/ws/p.HTML", false, false, false},
      {"/d/html/ws/p.htm", false, false, false},
      {"/d/html/ws/.html", false, false, false},
      {"/d/diagrams/ws/flow.diagram.json", false, false, true},
      {"/d/diagrams/ws/.diagram.json", false, false, true},  // passes; the handler finds no node id
      {"/d/diagrams/ws/flow.DIAGRAM.json", false, false, false},
      {"/d/diagrams/ws/flow.json", false, false, false},
      {"/d/diagrams/ws/flow.diagram.json.tmp", false, false, false},
      {"/d/diagrams/ws/\xff.diagram.json", false, false, false},  // name not valid UTF-8
      {"/d/diagrams/ws/a.diagram.json/", false, false, false},    // no file name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_markdown_file(c.path), c.markdown);
    EXPECT_EQ(is_html_file(c.path), c.html);
    EXPECT_EQ(is_diagram_file(c.path), c.diagram);
  }
}

}  // namespace
}  // namespace nalvo::watch
