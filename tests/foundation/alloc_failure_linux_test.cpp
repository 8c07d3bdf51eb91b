// Allocation failure in the foundation's containers. The sanitizers' allocator
// can be told at start-up to answer null above a size, so each case runs its
// body in a fresh copy of this test program started with those options.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "foundation/Array.h"
#include "foundation/String.h"

extern char** environ;

namespace {

constexpr size_t kLimitBytes = size_t(16) << 20;  // the child's allocator refuses more than this
constexpr const char* kChildFlag = "JX_ALLOC_FAILURE_CHILD";

bool inChild() { return std::getenv(kChildFlag) != nullptr; }

// Only AddressSanitizer's and ThreadSanitizer's allocators take the refusing
// options; glibc's malloc would grant every request.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kRefusingAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kRefusingAllocator = true;
#else
constexpr bool kRefusingAllocator = false;
#endif
#else
constexpr bool kRefusingAllocator = false;
#endif

class FoundationAllocFailure : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kRefusingAllocator)
            GTEST_SKIP() << "needs a sanitizer's allocator, which can be told to refuse large requests";
    }
};

// Runs this program again with only the current case and a refusing
// allocator; true when the case passed there.
bool passesWithRefusingAllocator() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const std::string options = "allocator_may_return_null=1:max_allocation_size_mb=" +
                                std::to_string(kLimitBytes >> 20);
    setenv(kChildFlag, "1", 1);
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    setenv("TSAN_OPTIONS", options.c_str(), 1);
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, const_cast<char*>(filter.c_str()), nullptr};
    pid_t pid = 0;
    const int err = posix_spawn(&pid, exe, nullptr, nullptr, argv, environ);
    unsetenv(kChildFlag);
    unsetenv("TSAN_OPTIONS");
    unsetenv("ASAN_OPTIONS");
    if (err != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(FoundationAllocFailure, ArrayThatCannotGrowStaysAsItWas) {
    if (!inChild()) {
        EXPECT_TRUE(passesWithRefusingAllocator());
        return;
    }
    // A full array whose doubling the allocator refuses: the add adds nothing.
    const uint32_t slots = uint32_t(kLimitBytes / sizeof(Object*)) * 3 / 4;
    Ref<Array> a = Array::withCapacity(slots);
    ASSERT_EQ(a->capacity(), slots);
    Ref<String> item = String::withCString("kept");
    for (uint32_t i = 0; i < slots; ++i) a->add(item);
    a->add(String::withCString("refused"));
    EXPECT_EQ(a->count(), slots);
    EXPECT_EQ(a->capacity(), slots);
    EXPECT_EQ(a->get(slots - 1).get(), item.get());
    a->insert(0, String::withCString("refused"));
    EXPECT_EQ(a->count(), slots);
    EXPECT_EQ(a->get(0).get(), item.get());
    a->removeAll();
    // An array made with a capacity the allocator refuses is empty and still grows.
    Ref<Array> none = Array::withCapacity(slots * 4);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->count(), 0u);
    none->add(String::withCString("x"));
    EXPECT_EQ(none->count(), 1u);
}

TEST_F(FoundationAllocFailure, StringWithBytesThatCannotBeCopiedIsEmpty) {
    if (!inChild()) {
        EXPECT_TRUE(passesWithRefusingAllocator());
        return;
    }
    // A source larger than the allocator grants, mapped outside it.
    const size_t n = kLimitBytes * 2;
    void* src = mmap(nullptr, n, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(src, MAP_FAILED);
    Ref<String> s = String::withBytes(src, uint32_t(n));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->byteLength(), 0u);
    EXPECT_STREQ(s->cString(), "");
    munmap(src, n);
    EXPECT_STREQ(String::withBytes("ok", 2)->cString(), "ok");
}

}  // namespace
