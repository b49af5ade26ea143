/*
 * Tests the fundo XML helpers, all of which work on XmlNode handles: a document is loaded from a
 * file or created empty, read through find, child and attribute calls, built with create, append,
 * set-text and set-attribute calls, then saved or turned into text. A null XmlNode stands for
 * failure, and calls given a null node or the wrong kind of node return null, false or zero
 * instead of acting. ScratchFolder provides a temporary folder for the files each test writes and
 * reads back. Where xmllint is installed, saved files are also checked with it.
 */
#include "base/fundo/xml.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/scratch_folder.h"

namespace {

using fundo::XmlNode;

// ---- Loading ------------------------------------------------------------------------------

TEST(XmlLoad, MissingOrMalformedFilesGiveNull)
{
    test_support::ScratchFolder folder;
    // A missing file gives a null document just as a malformed one does, so callers need only one
    // check.
    EXPECT_TRUE(fundo::xml_load_document(folder.wide("missing.xml")).is_null());
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"empty", ""},
        {"unclosed", "<settings><a></settings>"},
        {"two roots", "<a/><b/>"},
        {"text only", "just words"},
        {"comment only", "<!-- nothing -->"},
        {"text beside root", "<a/>tail"},
        {"bad attribute", "<a b=c/>"},
    };
    // Each case overwrites bad.xml, and the case name labels a failure.
    for (const auto& c : cases) {
        folder.write("bad.xml", c.text);
        EXPECT_TRUE(fundo::xml_load_document(folder.wide("bad.xml")).is_null()) << c.name;
    }
}

TEST(XmlLoad, FindsElementsBehindCommentsAndDropsBlankText)
{
    test_support::ScratchFolder folder;
    folder.write("marks.xml",
                 "<?xml version=\"1.0\"?>\n<!-- marks -->\n<marks>\n  <!-- first -->\n  \n"
                 "  <mark kind=\"3\"/>\n  <date year=\"2009\">text</date>\n</marks>\n");
    // The file holds a declaration, a comment before the root and whitespace-only text between
    // elements.
    XmlNode document = fundo::xml_load_document(folder.wide("marks.xml"));
    ASSERT_FALSE(document.is_null());
    // The loaded handle is the document node itself, named #document, so the root element is
    // reached as its child.
    EXPECT_EQ(fundo::xml_get_name(document), u"#document");
    XmlNode root = fundo::xml_find_child(document, u"marks");
    ASSERT_FALSE(root.is_null());
    EXPECT_TRUE(fundo::xml_find_child(document, u"Marks").is_null()) << "names are case-sensitive";

    // Children of marks: the inner comment, mark and date; the line of spaces does not become a
    // #text child.
    ASSERT_EQ(fundo::xml_child_count(root), 3) << "the comment stays, blank text is dropped";
    EXPECT_EQ(fundo::xml_get_name(fundo::xml_child_at(root, 0)), u"#comment");
    EXPECT_EQ(fundo::xml_get_name(fundo::xml_child_at(root, 1)), u"mark");
    // Valid indexes are 0 to count-1: 3 is one past the end and -1 below it, and both give null.
    EXPECT_TRUE(fundo::xml_child_at(root, 3).is_null());
    EXPECT_TRUE(fundo::xml_child_at(root, -1).is_null());
    XmlNode date = fundo::xml_find_child(root, u"date");
    EXPECT_EQ(fundo::xml_get_name(fundo::xml_child_at(date, 0)), u"#text");
    // find_child matches the node name, so #text finds the text child; == compares whether two
    // handles refer to the same node.
    EXPECT_TRUE(fundo::xml_find_child(date, u"#text") == fundo::xml_child_at(date, 0));
}

TEST(XmlLoad, ReadsUtf16WithByteOrderMark)
{
    test_support::ScratchFolder folder;
    std::u16string text = u"\uFEFF<kml name=\"caf\u00e9 \u20ac\"/>";
    // The code units are written as raw bytes in this machine's byte order, and the byte order
    // mark tells the loader how to read them.
    folder.write("doc.kml",
                 std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
    XmlNode root = fundo::xml_find_child(fundo::xml_load_document(folder.wide("doc.kml")), u"kml");
    std::u16string name;
    ASSERT_TRUE(fundo::xml_get_attribute(root, u"name", name));
    EXPECT_EQ(name, u"caf\u00e9 \u20ac");
}

TEST(XmlLoad, NodesOutliveTheirDocumentHandle)
{
    test_support::ScratchFolder folder;
    folder.write("a.xml", "<a><b v=\"1\"/></a>");
    XmlNode b;
    {
        XmlNode document = fundo::xml_load_document(folder.wide("a.xml"));
        b = fundo::xml_find_child(fundo::xml_find_child(document, u"a"), u"b");
    }
    int v = 0;
    // The attribute is read after the document handle went out of scope, so the node handle alone
    // keeps the parsed tree readable.
    EXPECT_TRUE(fundo::xml_get_attribute_int(b, u"v", v));
    EXPECT_EQ(v, 1);
}

// ---- Attributes ---------------------------------------------------------------------------

TEST(XmlAttributes, TypedReadsFollowTheBoolNamesAndIntParser)
{
    test_support::ScratchFolder folder;
    folder.write("s.xml",
                 "<s t1=\"TRUE\" t2=\"1\" f1=\"False\" f2=\"0\" yes=\"yes\" blank=\" true\" "
                 "mixed=\"tRue\" n1=\" 42px\" n2=\"-7\" n3=\"+3\" bad=\"abc\" sign=\"-\"/>");
    XmlNode s = fundo::xml_find_child(fundo::xml_load_document(folder.wide("s.xml")), u"s");
    ASSERT_FALSE(s.is_null());

    // TRUE and False are read but tRue is not, so bool words are not matched case-insensitively in
    // general; a leading space or yes is refused too.
    const struct {
        const char16_t* name;
        bool found;
        bool value;
    } bools[] = {{u"t1", true, true},      {u"t2", true, true},       {u"f1", true, false},
                 {u"f2", true, false},     {u"yes", false, false},    {u"blank", false, false},
                 {u"mixed", false, false}, {u"missing", false, false}};
    for (const auto& c : bools) {
        // Starting from the opposite of the expected value shows whether a failed read left the
        // variable untouched.
        bool value = !c.value;
        EXPECT_EQ(fundo::xml_get_attribute_bool(s, c.name, value), c.found);
        EXPECT_EQ(value, c.found ? c.value : !c.value) << "unchanged when not read";
    }

    // The int parser skips leading space, takes an optional sign and stops at the first non-digit,
    // so " 42px" reads 42; abc or a lone - has no digit, fails, and leaves 99.
    const struct {
        const char16_t* name;
        bool found;
        int value;
    } ints[] = {{u"n1", true, 42},   {u"n2", true, -7},    {u"n3", true, 3},
                {u"bad", false, 99}, {u"sign", false, 99}, {u"missing", false, 99}};
    for (const auto& c : ints) {
        int value = 99;
        EXPECT_EQ(fundo::xml_get_attribute_int(s, c.name, value), c.found);
        EXPECT_EQ(value, c.value);
    }
}

TEST(XmlAttributes, OnlyElementsHaveAttributes)
{
    XmlNode document = fundo::xml_new_document();
    // The document node refuses attributes; only elements take them.
    EXPECT_FALSE(fundo::xml_set_attribute(document, u"a", u"1"));
    XmlNode root = fundo::xml_create_child(document, u"root");
    EXPECT_TRUE(fundo::xml_set_text(root, u"words"));
    // set_text gave root a single #text child, fetched here to show that text nodes refuse
    // attributes as well.
    XmlNode text = fundo::xml_child_at(root, 0);
    EXPECT_FALSE(fundo::xml_set_attribute(text, u"a", u"1"));
    std::u16string value = u"kept";
    EXPECT_FALSE(fundo::xml_get_attribute(text, u"a", value));
    // A failed get_attribute, on a text node or a null handle, leaves value as kept.
    EXPECT_FALSE(fundo::xml_get_attribute(XmlNode(), u"a", value));
    EXPECT_EQ(value, u"kept");
    // Names must be valid XML names: one that starts with a digit, or an empty one, is refused.
    EXPECT_FALSE(fundo::xml_set_attribute(root, u"1bad", u"x")) << "not an XML name";
    EXPECT_FALSE(fundo::xml_set_attribute(root, u"", u"x"));
    EXPECT_TRUE(fundo::xml_set_attribute(root, u"a", u"1"));
    EXPECT_TRUE(fundo::xml_set_attribute(root, u"a", u"2")) << "setting again replaces";
    EXPECT_TRUE(fundo::xml_get_attribute(root, u"a", value));
    EXPECT_EQ(value, u"2");
}

// ---- Building and saving ------------------------------------------------------------------

TEST(XmlBuild, ChildrenAreCreatedWhereTheyMayStand)
{
    XmlNode document = fundo::xml_new_document();
    XmlNode root = fundo::xml_create_child(document, u"settings");
    ASSERT_FALSE(root.is_null());
    // The document takes one element child, its root; a second is refused.
    EXPECT_TRUE(fundo::xml_create_child(document, u"second").is_null()) << "one root element";
    EXPECT_TRUE(fundo::xml_create_child(root, u"bad name").is_null());
    EXPECT_TRUE(fundo::xml_create_child(root, u"").is_null());
    EXPECT_TRUE(fundo::xml_create_child(XmlNode(), u"x").is_null());
    XmlNode a = fundo::xml_create_child(root, u"a");
    XmlNode b = fundo::xml_create_child(root, u"b");
    EXPECT_EQ(fundo::xml_child_count(root), 2);
    EXPECT_EQ(fundo::xml_child_count(XmlNode()), 0);

    // Appending a node of the same document moves it: a leaves root for b, so root keeps one child
    // and the result is a at its new place.
    XmlNode moved = fundo::xml_append_child(b, a);
    ASSERT_FALSE(moved.is_null());
    EXPECT_EQ(fundo::xml_child_count(root), 1) << "a node of the same document moves";
    // moved is a, now under b; placing b under a would make b its own ancestor, so it is refused,
    // as is making the document node a child.
    EXPECT_TRUE(fundo::xml_append_child(moved, b).is_null()) << "an ancestor cannot go below";
    EXPECT_TRUE(fundo::xml_append_child(root, document).is_null());

    XmlNode other = fundo::xml_new_document();
    XmlNode foreign = fundo::xml_create_child(other, u"foreign");
    fundo::xml_set_attribute(foreign, u"k", u"v");
    // foreign belongs to another document, so it is copied with its attribute and other keeps its
    // own child.
    XmlNode copy = fundo::xml_append_child(root, foreign);
    std::u16string value;
    EXPECT_TRUE(fundo::xml_get_attribute(copy, u"k", value));
    EXPECT_EQ(fundo::xml_child_count(other), 1) << "a node of another document is copied";
}

TEST(XmlBuild, SetTextReplacesTheContent)
{
    XmlNode document = fundo::xml_new_document();
    XmlNode root = fundo::xml_create_child(document, u"description");
    fundo::xml_create_child(root, u"child");
    // The child element is replaced and the markup-like text stays one #text node instead of being
    // parsed into elements.
    EXPECT_TRUE(fundo::xml_set_text(root, u"line<br>two & more"));
    ASSERT_EQ(fundo::xml_child_count(root), 1);
    EXPECT_EQ(fundo::xml_get_name(fundo::xml_child_at(root, 0)), u"#text");
    // Empty text removes all content and adds no empty #text node.
    EXPECT_TRUE(fundo::xml_set_text(root, u""));
    EXPECT_EQ(fundo::xml_child_count(root), 0);
    // Only elements take text; the document node and a null handle are refused.
    EXPECT_FALSE(fundo::xml_set_text(document, u"x"));
    EXPECT_FALSE(fundo::xml_set_text(XmlNode(), u"x"));
}

TEST(XmlSave, RoundTripsThroughAFileThatOtherParsersAccept)
{
    test_support::ScratchFolder folder;
    XmlNode document = fundo::xml_new_document();
    XmlNode root = fundo::xml_create_child(document, u"kml");
    fundo::xml_set_attribute(root, u"xmlns", u"http://earth.google.com/kml/2.1");
    XmlNode placemark = fundo::xml_create_child(root, u"Placemark");
    fundo::xml_set_text(fundo::xml_create_child(placemark, u"description"),
                        u"Start<br>\"caf\u00e9\" & \u20ac 10 \U0001F3BF");
    // The lowest int is written as -2147483647 - 1 because 2147483648 is not an int literal; it
    // checks the widest negative value survives the round trip.
    fundo::xml_set_attribute_int(placemark, u"n", -2147483647 - 1);
    fundo::xml_set_attribute_bool(placemark, u"open", true);
    fundo::xml_set_attribute(placemark, u"quote", u"a\"b'c<d>&");

    std::u16string path = folder.wide("Doc.kml");
    ASSERT_TRUE(fundo::xml_save_document(document, path));
    // A successful save leaves no file named as the target plus .tmp.
    EXPECT_FALSE(std::filesystem::exists(folder.file("Doc.kml.tmp")));
    std::string command = "xmllint --noout " + folder.file("Doc.kml").string() + " 2>/dev/null";
    // xmllint runs only when the shell can find it; exit code 0 means it parsed the file without
    // error.
    if (std::system("command -v xmllint >/dev/null") == 0) {
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    XmlNode loaded = fundo::xml_find_child(fundo::xml_load_document(path), u"kml");
    XmlNode again = fundo::xml_find_child(loaded, u"Placemark");
    XmlNode description = fundo::xml_find_child(again, u"description");
    // The description has one text child after reloading, so the escaped markup did not come back
    // as elements.
    EXPECT_EQ(fundo::xml_child_count(description), 1);
    std::u16string text;
    int n = 0;
    bool open = false;
    EXPECT_TRUE(fundo::xml_get_attribute_int(again, u"n", n));
    EXPECT_EQ(n, -2147483647 - 1);
    EXPECT_TRUE(fundo::xml_get_attribute_bool(again, u"open", open));
    EXPECT_TRUE(open);
    EXPECT_TRUE(fundo::xml_get_attribute(again, u"quote", text));
    EXPECT_EQ(text, u"a\"b'c<d>&");
    std::string saved = folder.read("Doc.kml");
    // The saved bytes are UTF-8, with < > & in the description written as entities and its double
    // quotes left raw, as text content allows.
    EXPECT_NE(saved.find("Start&lt;br&gt;\"caf\xC3\xA9\" &amp; \xE2\x82\xAC 10 \xF0\x9F\x8E\xBF"),
              std::string::npos);
    // The bool attribute is saved as the word true, not 1.
    EXPECT_NE(saved.find("open=\"true\""), std::string::npos);
}

// XML 1.0 allows tab, line feed, carriage return and the characters from U+0020 on, less the
// surrogates, U+FFFE and U+FFFF. Text set or copied in with any other character loses it, so a
// saved document is one that every reader accepts.
TEST(XmlSave, OnlyCharactersThatXmlAllowsAreWritten)
{
    test_support::ScratchFolder folder;
    const std::u16string text = u"a\u0001b\u0000c\td\ne\rf\u001Fg\uFFFEh\uFFFFi\xD800j\xDC00k"
                                u"\uD7FF\uE000\uFFFD\U0001F3BF\u007F";
    const std::u16string kept = u"abc\td\ne\rfghijk\uD7FF\uE000\uFFFD\U0001F3BF\u007F";
    XmlNode document = fundo::xml_new_document();
    XmlNode root = fundo::xml_create_child(document, u"Track");
    ASSERT_TRUE(fundo::xml_set_attribute(root, u"name", text));
    XmlNode note = fundo::xml_create_child(root, u"note");
    ASSERT_TRUE(fundo::xml_set_text(note, text));
    ASSERT_TRUE(fundo::xml_save_document(document, folder.wide("saved.xml")));
    if (std::system("command -v xmllint >/dev/null") == 0) {
        const std::string command =
            "xmllint --noout " + folder.file("saved.xml").string() + " 2>/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << folder.read("saved.xml");
    }
    // No character reference appears in the file: forbidden characters were left out rather than
    // written as &# references.
    EXPECT_EQ(folder.read("saved.xml").find("&#"), std::string::npos) << folder.read("saved.xml");

    // A file from elsewhere may carry them as character references (or raw bytes): its readers
    // see them, and a copy of its nodes into a document being built drops them.
    folder.write("outside.xml", "<Track name=\"a&#1;b&#x1F;c\x01"
                                "d\"><note>e&#xFFFE;f&#8;g</note></Track>");
    XmlNode loaded =
        fundo::xml_find_child(fundo::xml_load_document(folder.wide("outside.xml")), u"Track");
    std::u16string name;
    ASSERT_TRUE(fundo::xml_get_attribute(loaded, u"name", name));
    // The loader keeps control characters that arrived as references or raw bytes, so it accepts
    // more than the saver writes.
    EXPECT_EQ(name, u"a\u0001b\u001Fc\u0001d");
    XmlNode other = fundo::xml_new_document();
    XmlNode copy = fundo::xml_create_child(other, u"Copy");
    fundo::xml_append_child(copy, fundo::xml_find_child(loaded, u"note"));
    // Copying into another document drops the forbidden characters; appending the loaded Track
    // copies its note too, so either copy can match below.
    fundo::xml_append_child(copy, loaded);
    std::string copied;
    // document_text serializes the document into a string instead of a file.
    ASSERT_TRUE(fundo::xml_document_text(other, copied));
    EXPECT_NE(copied.find("<note>efg</note>"), std::string::npos) << copied;
    EXPECT_NE(copied.find("<Track name=\"abcd\">"), std::string::npos) << copied;
    EXPECT_EQ(copied.find("&#"), std::string::npos) << copied;
}

TEST(XmlSave, OnlyADocumentIsSavedAndFailuresLeaveTheOldFile)
{
    test_support::ScratchFolder folder;
    XmlNode document = fundo::xml_new_document();
    XmlNode root = fundo::xml_create_child(document, u"settings");
    // An element is not a document and a null handle has nothing to save; neither call creates the
    // target file.
    EXPECT_FALSE(fundo::xml_save_document(root, folder.wide("s.xml")));
    EXPECT_FALSE(fundo::xml_save_document(XmlNode(), folder.wide("s.xml")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("s.xml")));

    EXPECT_FALSE(fundo::xml_save_document(document, folder.wide("no/such/folder/s.xml")));

    std::filesystem::create_directory(folder.file("taken"));
    folder.write("taken/inside", "x");
    // The target names a non-empty directory: the save fails, the directory survives and no .tmp
    // file is left beside it.
    EXPECT_FALSE(fundo::xml_save_document(document, folder.wide("taken")));
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("taken")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("taken.tmp")));

    // An existing file is replaced by a successful save, as the reload reading units 1 from the
    // new settings root shows.
    folder.write("s.xml", "<old/>");
    fundo::xml_set_attribute_int(root, u"units", 1);
    ASSERT_TRUE(fundo::xml_save_document(document, folder.wide("s.xml")));
    int units = 0;
    XmlNode saved =
        fundo::xml_find_child(fundo::xml_load_document(folder.wide("s.xml")), u"settings");
    EXPECT_TRUE(fundo::xml_get_attribute_int(saved, u"units", units));
    EXPECT_EQ(units, 1);
}

} // namespace
