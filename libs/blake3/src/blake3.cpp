/*
 * Computes BLAKE3 in portable code, one block at a time. Hasher::update compresses a full block
 * only when more input arrives, and each closed chunk gives a chaining value that push_chunk
 * merges into a stack of left subtrees. finalize closes the current chunk, folds the stack into it
 * and compresses the last node with the root flag. The newest block has to wait because its flags
 * depend on whether more input follows.
 */
#include "blake3/blake3.hpp"

#include "base/hex.hpp"

#include <algorithm>
#include <cstring>

namespace blake3 {
namespace {

using Words8 = std::array<std::uint32_t, 8>;
using Words16 = std::array<std::uint32_t, 16>;

constexpr std::size_t block_len = 64;
constexpr std::size_t chunk_len = 1024;
// The flags are separate bits, or-ed together: the only block of a short input is compressed with
// 1 | 2 | 8 = 11.
constexpr std::uint32_t chunk_start = 1;
constexpr std::uint32_t chunk_end = 2;
constexpr std::uint32_t parent = 4;
constexpr std::uint32_t root = 8;

constexpr Words8 iv = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A, 0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};
constexpr std::array<std::size_t, 16> permutation = {2, 6, 3, 10, 7, 0, 4, 13, 1, 11, 12, 5, 9, 14, 15, 8};

constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void g(Words16& s, std::size_t a, std::size_t b, std::size_t c, std::size_t d, std::uint32_t mx, std::uint32_t my)
{
    s[a] = s[a] + s[b] + mx;
    s[d] = rotr(s[d] ^ s[a], 16);
    s[c] = s[c] + s[d];
    s[b] = rotr(s[b] ^ s[c], 12);
    s[a] = s[a] + s[b] + my;
    s[d] = rotr(s[d] ^ s[a], 8);
    s[c] = s[c] + s[d];
    s[b] = rotr(s[b] ^ s[c], 7);
}

// The first four calls mix the columns of the 4 by 4 state, the last four its diagonals; together
// they use each message word once.
void round(Words16& s, const Words16& m)
{
    g(s, 0, 4, 8, 12, m[0], m[1]);
    g(s, 1, 5, 9, 13, m[2], m[3]);
    g(s, 2, 6, 10, 14, m[4], m[5]);
    g(s, 3, 7, 11, 15, m[6], m[7]);
    g(s, 0, 5, 10, 15, m[8], m[9]);
    g(s, 1, 6, 11, 12, m[10], m[11]);
    g(s, 2, 7, 8, 13, m[12], m[13]);
    g(s, 3, 4, 9, 14, m[14], m[15]);
}

Words16 compress(const Words8& cv, const Words16& block, std::uint64_t counter, std::uint32_t length,
                 std::uint32_t flags)
{
    Words16 s = {cv[0],
                 cv[1],
                 cv[2],
                 cv[3],
                 cv[4],
                 cv[5],
                 cv[6],
                 cv[7],
                 iv[0],
                 iv[1],
                 iv[2],
                 iv[3],
                 static_cast<std::uint32_t>(counter),
                 static_cast<std::uint32_t>(counter >> 32),
                 length,
                 flags};
    Words16 m = block;
    for (int r = 0; r < 7; ++r) {
        round(s, m);
        // Seven rounds need only six permutations.
        if (r == 6) break;
        Words16 permuted;
        for (std::size_t i = 0; i < 16; ++i) permuted[i] = m[permutation[i]];
        m = permuted;
    }
    for (std::size_t i = 0; i < 8; ++i) {
        // This half comes first, while s[i + 8] still holds its value from the rounds.
        s[i] ^= s[i + 8];
        s[i + 8] ^= cv[i];
    }
    return s;
}

// Reads 64 bytes as little-endian words whatever the host's byte order: 01 02 03 04 gives
// 0x04030201.
Words16 words_of(const std::uint8_t* bytes)
{
    Words16 words;
    for (std::size_t i = 0; i < 16; ++i) {
        words[i] = static_cast<std::uint32_t>(bytes[4 * i]) | static_cast<std::uint32_t>(bytes[4 * i + 1]) << 8 |
                   static_cast<std::uint32_t>(bytes[4 * i + 2]) << 16 |
                   static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24;
    }
    return words;
}

Words8 first_eight(const Words16& words)
{
    Words8 out;
    std::copy_n(words.begin(), 8, out.begin());
    return out;
}

// The last compression of a node, kept so the root can be expanded to any output length.
struct Output {
    Words8 cv;
    Words16 block;
    std::uint64_t counter;
    std::uint32_t length;
    std::uint32_t flags;

    Words8 chaining_value() const { return first_eight(compress(cv, block, counter, length, flags)); }

    void root_bytes(std::span<std::uint8_t> out) const
    {
        // For root output the counter numbers the 64-byte output blocks and replaces the node's
        // own. 131 bytes take three compressions, with counters 0, 1 and 2, and the last supplies
        // 3 bytes.
        std::uint64_t block_counter = 0;
        for (std::size_t pos = 0; pos < out.size(); pos += 2 * 32, ++block_counter) {
            Words16 words = compress(cv, block, block_counter, length, flags | root);
            for (std::size_t i = 0; i < 64 && pos + i < out.size(); ++i) {
                out[pos + i] = static_cast<std::uint8_t>(words[i / 4] >> (8 * (i % 4)));
            }
        }
    }
};

// The two values fill one block, left half first, so swapping the arguments changes the hash.
// Parents start from iv and use counter 0.
Output parent_output(const Words8& left, const Words8& right)
{
    Words16 block;
    std::copy(left.begin(), left.end(), block.begin());
    std::copy(right.begin(), right.end(), block.begin() + 8);
    return {iv, block, 0, block_len, parent};
}

} // namespace

Hasher::Hasher() { chunk_.cv = iv; }

// total_chunks includes the chunk being pushed and must be at least 1, as the loop stops at a set
// bit. For chunk 4 (binary 100) it merges twice, with chunk 3 and then with the pair 1-2, and
// leaves one entry. The stack thus holds one value for each set bit of the count.
void Hasher::push_chunk(std::array<std::uint32_t, 8> cv, std::uint64_t total_chunks)
{
    // Each trailing zero bit of the chunk count completes one subtree: merge it with its left sibling.
    while ((total_chunks & 1) == 0) {
        cv = parent_output(cv_stack_[--cv_stack_len_], cv).chaining_value();
        total_chunks >>= 1;
    }
    cv_stack_[cv_stack_len_++] = cv;
}

namespace {
std::uint32_t start_flag(std::uint8_t blocks_compressed) { return blocks_compressed == 0 ? chunk_start : 0; }
} // namespace

void Hasher::update(base::ByteView input)
{
    while (!input.empty()) {
        // Runs only with more input at hand, so a message of exactly 1024 bytes keeps its chunk
        // open for finalize, which must mark it as root.
        if (chunk_.length() == chunk_len) {
            Output out{chunk_.cv, words_of(chunk_.block.data()), chunk_.chunk_counter, chunk_.block_len,
                       start_flag(chunk_.blocks_compressed) | chunk_end};
            std::uint64_t total = chunk_.chunk_counter + 1;
            push_chunk(out.chaining_value(), total);
            // Chunks are numbered from 0, so the count of closed chunks is the next index; the
            // members left out return to zero.
            chunk_ = ChunkState{iv, total};
        }
        // The chunk is not full here, so this is not its last block and gets no chunk_end.
        if (chunk_.block_len == block_len) {
            chunk_.cv = first_eight(compress(chunk_.cv, words_of(chunk_.block.data()), chunk_.chunk_counter, block_len,
                                             start_flag(chunk_.blocks_compressed)));
            ++chunk_.blocks_compressed;
            // A short last block is hashed with zeros after its data, so old bytes must not
            // remain.
            chunk_.block.fill(0);
            chunk_.block_len = 0;
        }
        // The block has room by now, so take is at least 1 and the loop ends.
        std::size_t take = std::min(block_len - chunk_.block_len, input.size());
        std::memcpy(chunk_.block.data() + chunk_.block_len, input.data(), take);
        chunk_.block_len = static_cast<std::uint8_t>(chunk_.block_len + take);
        input = input.subspan(take);
    }
}

// Empty input still hashes one chunk, of length 0. Stack entries are left siblings with the
// smallest subtree on top, so folding goes downwards: after 3072 bytes the third chunk is still
// open and joins the single entry for the first two.
void Hasher::finalize(std::span<std::uint8_t> out) const
{
    Output output{chunk_.cv, words_of(chunk_.block.data()), chunk_.chunk_counter, chunk_.block_len,
                  start_flag(chunk_.blocks_compressed) | chunk_end};
    for (std::size_t i = cv_stack_len_; i > 0; --i) {
        output = parent_output(cv_stack_[i - 1], output.chaining_value());
    }
    output.root_bytes(out);
}

Digest Hasher::finalize() const
{
    Digest digest;
    finalize(digest);
    return digest;
}

Digest hash(base::ByteView input)
{
    Hasher hasher;
    hasher.update(input);
    return hasher.finalize();
}

std::string hash_hex(base::ByteView input) { return base::to_hex(hash(input)); }

} // namespace blake3
