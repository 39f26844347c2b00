// Doodad definitions and placed doodads.
#include "database/UDoodad.h"
#include "database/UModuleData.h"
#include "map_fixture.h"

namespace {

// Reads doodad definitions from small .dod files and checks their defaults, order, look-up and
// error lines, then places doodads that refer to a definition by UID. A TDoodad takes its
// definition from the list held by the global ModuleData(), so that list has to be set before the
// doodad is built. The state is shared between tests, and the fixture clears it after each one.
class DoodadTest : public maptest::TMapTest {
protected:
  void TearDown() override {
    // A list left here would still be set for the next test, and the case of a doodad placed
    // without definitions would then fail.
    ModuleData().SetDoodadDefs(nullptr);
    maptest::TMapTest::TearDown();
  }
};

TEST_F(DoodadTest, LoadSortFetchAndDefaults) {
  // Listing order a, b, c, d: c has no name (third found), d has no layer.
  Write("dod/a.dod", "UID = 10\r\nz = 2\r\nName = Tower\r\nImageID = t.bmp\r\n");
  Write("dod/b.dod", "UID = 3\r\nz = 1\r\nName = Tree\r\nImageID = tree.bmp\r\nAltImageID = snow.bmp\r\n");
  Write("dod/c.dod", "UID = 7\r\nz = 1\r\nImageID = c.bmp\r\nAltImageID =\r\n");
  Write("dod/sub/d.dod", "UID = 12\r\nName = Rock\r\nImageID = r.bmp\r\n");
  TDoodadDefs L(P("dod"));
  ASSERT_EQ(L.Count(), 4);
  // UID 3 comes from the second file, so the list is not kept in the order of reading.
  EXPECT_EQ(L.Get(0)->UID, 3);
  EXPECT_EQ(L.Fetch(10)->Name, "Tower");
  EXPECT_EQ(L.Fetch(10)->AltImageID, "t.bmp");  // no key: the image itself
  EXPECT_EQ(L.Fetch(3)->AltImageID, "snow.bmp");
  // The default name counts the files from zero in the order found: c is the third, hence Doodad2,
  // whatever its place in the sorted list.
  EXPECT_EQ(L.Fetch(7)->Name, "Doodad2");
  EXPECT_EQ(L.Fetch(7)->AltImageID, "");  // an empty line: an empty second image
  EXPECT_EQ(L.Fetch(12)->z, -1);
  EXPECT_EQ(CountLines({"[Error    ]", "no layer specified for DoodadDef", "Rock"}), 1) << AllLog();
  // The missing layer is the sole error. A missing name or second image is filled in without one.
  EXPECT_EQ(CountLines({"[Error    ]"}), 1);
  EXPECT_EQ(CountLines({"(Reporting)", "TDoodadDefs.Create",
                        "4  doodads definitions loaded, out of  4  files."}),
            1);
  EXPECT_EQ(Criticals(), 0);
}

TEST_F(DoodadTest, BadDefinitionsAndFetches) {
  Write("dod/a.dod", "Name = Nameless\r\n");  // no UID, no layer, no image
  Write("dod/b.dod", "UID = 2\r\nz = 1\r\nImageID = b.bmp\r\n");
  TDoodadDefs L(P("dod"));
  ASSERT_EQ(L.Count(), 2);
  // A definition without a UID stays in the list as -1 and comes ahead of UID 2. Its three gaps
  // draw one error each.
  EXPECT_EQ(L.Get(0)->UID, -1);
  EXPECT_EQ(L.Get(0)->ImageID, "InvalidBitmap.bmp");
  EXPECT_EQ(CountLines({"[Error    ]", "Invalid UID for DoodadDef", "Nameless"}), 1) << AllLog();
  EXPECT_EQ(CountLines({"[Error    ]", "no layer specified for DoodadDef", "Nameless"}), 1);
  EXPECT_EQ(CountLines({"[Error    ]", "Invalid image for DoodadDef", "Nameless"}), 1);
  // -1 is refused even though a definition carries it.
  EXPECT_EQ(L.Fetch(-1), nullptr);
  EXPECT_EQ(CountLines({"[Critical ]", "TDoodadDefs.Fetch", "Undefined doodad"}), 1);
  // An unknown UID also answers nullptr, but with a message that names the UID, unlike the one for
  // -1.
  EXPECT_EQ(L.Fetch(5), nullptr);
  EXPECT_EQ(CountLines({"[Critical ]", "TDoodadDefs.Fetch", "DoodadDef UID 5 not found"}), 1);
}

TEST_F(DoodadTest, PlacedDoodadFindsItsDefinition) {
  {
    // Without a list the doodad is still built. Its Definition stays null, so users of the pointer
    // have to test it.
    TDoodad D(2, 30, 40);
    EXPECT_EQ(D.Definition, nullptr);
    EXPECT_EQ(CountLines({"[Error    ]", "TDoodad.Create", "DoodadDefs is not initialized"}), 1)
        << AllLog();
  }
  Write("dod/b.dod", "UID = 2\r\nz = 1\r\nImageID = b.bmp\r\n");
  // ModuleData() takes ownership of the list. D below is a local, so it is gone before TearDown
  // removes the definitions.
  ModuleData().SetDoodadDefs(std::make_unique<TDoodadDefs>(P("dod")));
  TDoodad D(2, 30, 40);
  ASSERT_NE(D.Definition, nullptr);
  EXPECT_EQ(D.Definition->ImageID, "b.bmp");
  EXPECT_EQ(D.X, 30);
  EXPECT_EQ(D.Y, 40);
}

}  // namespace
