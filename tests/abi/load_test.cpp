/*
 * Exercises the shared library's plainest contract through symbols resolved by name: a fresh load
 * answers its product queries with the error flag clear, repeated calls return the same string
 * pointer, and the library can be unmapped and loaded again.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "abi/library_loader.h"

namespace {

TEST(LibraryLoad, FreshLibraryAnswersProductQueriesWithErrorFlagClear) {
    LoadedLibrary lib;
    EXPECT_FALSE(lib.get<bool()>("TakeErrorFlag")());
    EXPECT_STREQ(lib.get<const char*()>("GetProductName")(), "Orvenna Designer");
    EXPECT_STREQ(lib.get<const char*()>("GetCompanyName")(), "Orvenna Company");
    const char* contact = lib.get<const char*()>("GetContactAddress")();
    const char* web = lib.get<const char*()>("GetWebAddress")();
    ASSERT_NE(contact, nullptr);
    ASSERT_NE(web, nullptr);
    EXPECT_NE(std::strchr(contact, '@'), nullptr);
    EXPECT_EQ(std::strncmp(web, "https://", 8), 0);
}

TEST(LibraryLoad, ProductStringsAreStableAcrossCalls) {
    LoadedLibrary lib;
    auto name = lib.get<const char*()>("GetProductName");
    EXPECT_EQ(name(), name());
}

TEST(LibraryLoad, UnloadReallyUnmapsAndReloadStartsFresh) {
    {
        LoadedLibrary lib;
        EXPECT_TRUE(LoadedLibrary::isLoaded());
        // Closing by hand lets the next check run while lib is in scope; close nulls the handle,
        // so the destructor skips dlclose.
        lib.close();
        EXPECT_FALSE(LoadedLibrary::isLoaded()) << "dlclose left the library mapped";
    }
    LoadedLibrary again;
    EXPECT_FALSE(again.get<bool()>("TakeErrorFlag")());
    EXPECT_STREQ(again.get<const char*()>("GetProductName")(), "Orvenna Designer");
}

} // namespace
