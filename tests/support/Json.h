// The JSON the command-line tests read back (bench --json, suite --out,
// validate --json), parsed by one strict reader.
#pragma once
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using Json = nlohmann::json;

// The one JSON value text holds; a failure naming the text when it holds
// anything else (the value is then discarded).
inline Json ParseJson(const std::string& text)
{
    Json doc = Json::parse(text, nullptr, false);
    EXPECT_FALSE(doc.is_discarded()) << "not one JSON value:\n" << text;
    return doc;
}

// object has key, and its value is of the named type ("number", "string",
// "boolean", "object", "array" or "null").
inline void ExpectMember(const Json& object, const std::string& key, const std::string& type)
{
    const auto it = object.find(key);
    ASSERT_NE(it, object.end()) << "missing \"" << key << "\"";
    EXPECT_EQ(it->type_name(), type) << "\"" << key << "\"";
}
