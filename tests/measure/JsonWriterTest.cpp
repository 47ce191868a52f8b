// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON the programs write, read back with an independent strict reader.

#include <gtest/gtest.h>

#include <string>

#include "measure/JsonWriter.h"
#include "tests/support/JsonReader.h"

namespace kx470::measure {
namespace {

using test::JsonValue;
using test::ParseJson;

// Feeds text and numbers through the JSON writer and parses the result with a separate reader, so
// a fault in the writer isn't hidden by a matching fault in its own parsing. Strings make the
// round trip first, then nested objects and arrays built by chained calls. The last test turns to
// the reader itself, because the round trips prove little if it accepts malformed text.
TEST(JsonWriter, EveryStringReadsBackAsItWas) {
    std::string everyAscii;
    // The counter is an int because a signed char can't reach 0x80 and the loop would not end. The
    // string starts with a NUL byte, so a writer that stopped at a terminator would fail here.
    for (int c = 0; c < 0x80; ++c) everyAscii += static_cast<char>(c);
    const std::string cases[] = {"", "1-4.2", everyAscii, "quote \" backslash \\ slash /", "caf\xC3\xA9 \xE2\x82\xAC"};
    for (const std::string& text : cases) {
        const std::string json = JsonString(text);
        const JsonValue value = ParseJson(json);
        EXPECT_EQ(value.type, JsonValue::Type::String) << json;
        EXPECT_EQ(value.string, text) << json;
    }
    // The short escapes where JSON has them, \u00XX for the other control characters.
    EXPECT_EQ(JsonString("a\"b\\c\nd\te\x01\x1f"), "\"a\\\"b\\\\c\\nd\\te\\u0001\\u001f\"");
}

TEST(JsonWriter, ObjectsKeepTheirKeysInOrderAndTheirTypes) {
    JsonObject inner;
    inner.Number("a", 6).Number("b", -133);
    JsonObject object;
    object.String("port", "1-4.2")
        .Number("big", 4294967296LL)
        .Null("nothing")
        .NumberOrNull("count", 42)
        .NumberOrNull("missing", std::nullopt)
        .StringOrNull("error", std::nullopt)
        .StringOrNull("why", std::string("cannot be \"opened\""))
        .Raw("inner", inner.Text())
        .Raw("list", JsonArray().Raw("2.5").Raw(inner.Text()).Text())
        .Raw("none", JsonArray().Text());
    const JsonValue value = ParseJson(object.Text());
    // Compares the whole key list, so a reordered, lost or added key fails.
    EXPECT_EQ(value.Keys(), (std::vector<std::string>{"port", "big", "nothing", "count", "missing", "error", "why",
                                                      "inner", "list", "none"}));
    EXPECT_EQ(value.At("port").string, "1-4.2");
    EXPECT_TRUE(value.At("big").IsInteger());
    // Checks the digits as text: 4294967296 is 2 to the 32nd, one more than 32 unsigned bits hold.
    EXPECT_EQ(value.At("big").numberText, "4294967296");
    EXPECT_TRUE(value.At("nothing").IsNull());
    EXPECT_EQ(value.At("count").numberText, "42");
    EXPECT_TRUE(value.At("missing").IsNull());
    EXPECT_TRUE(value.At("error").IsNull());
    EXPECT_EQ(value.At("why").string, "cannot be \"opened\"");
    EXPECT_EQ(value.At("inner").Keys(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(value.At("inner").At("b").number, -133);
    // Stops the test on a wrong size, since the next lines index elements 0 and 1.
    ASSERT_EQ(value.At("list").array.size(), 2u);
    EXPECT_EQ(value.At("list").array[0].numberText, "2.5");
    EXPECT_EQ(value.At("list").array[1].At("a").number, 6);
    EXPECT_TRUE(value.At("none").array.empty());
    EXPECT_EQ(value.At("none").type, JsonValue::Type::Array);
    EXPECT_EQ(JsonObject().Text(), "{}");
}

// The reader the tests rely on refuses what a script's parser would refuse.
TEST(JsonReader, RefusesMalformedDocuments) {
    const char* bad[] = {
        "",  "[1,]",      "{\"a\": 1,}", "{'a': 1}", "\"tab\there\"", "{\"a\": 1, \"a\": 2}", "[1] [2]", "01", "1.",
        "-", "\"\\x41\"", "\"\\ud800\"", "[nul]",    "{\"a\" 1}",     "\"unterminated",       "[1 2]",
    };
    for (const char* text : bad) EXPECT_THROW(ParseJson(text), test::JsonError) << text;
    EXPECT_EQ(ParseJson(" [1, -2.5e3, true, null, \"\\u00e9\\ud83d\\ude00\"] ").array.size(), 5u);
    // The surrogate pair must join into one character: 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600,
    // four bytes in UTF-8.
    EXPECT_EQ(ParseJson("\"\\ud83d\\ude00\"").string, "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace kx470::measure
