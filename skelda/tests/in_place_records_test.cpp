// Lists and keyed unions make these records in place many times a page by value-initialising
// them: a member added later without an initialiser of its own starts cleared, never as whatever
// the memory held before.

#include "skelda/response/comment.hpp"
#include "skelda/response/comment_entity.hpp"
#include "skelda/response/framework_updates.hpp"
#include "skelda/response/video_item.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <type_traits>

namespace skelda::response {
namespace {

// A record made the way a list makes one, over memory that held `fill`.
template <class T>
T made_over(unsigned char fill)
{
    alignas(T) unsigned char storage[sizeof(T)];
    std::memset(storage, fill, sizeof storage);
    T* made = ::new (static_cast<void*>(storage)) T();
    T copy = *made;
    made->~T();
    return copy;
}

template <class T>
bool starts_the_same(std::type_identity<T>)
{
    return made_over<T>(0x00) == made_over<T>(0xA5) && made_over<T>(0xFF) == T();
}

TEST(RecordsMadeInPlace, StartTheSameWhateverTheMemoryHeld)
{
    EXPECT_TRUE(starts_the_same(std::type_identity<MutationOrError::Good>{}));
    EXPECT_TRUE(starts_the_same(std::type_identity<video_details::CommentEntityPayload>{}));
    EXPECT_TRUE(starts_the_same(std::type_identity<video_details::CommentThreadRenderer>{}));
    EXPECT_TRUE(starts_the_same(std::type_identity<video_details::CommentListItem>{}));
    EXPECT_TRUE(starts_the_same(std::type_identity<YouTubeListItem>{}));
}

} // namespace
} // namespace skelda::response
