// Passes split into parts: every item once, in parts fixed by the count alone, on any number of
// workers; an error of a part reaches the caller.
#include "voxels/work_parts.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "host/jobs.h"

namespace crumble {
namespace {

TEST(WorkPartsTest, EveryItemRunsOnceInItsPartWhateverTheWorkers) {
  const int partSize = 100;
  for (int workers : {1, 3, 9})
    for (int items : {0, 1, 99, 100, 101, 250, 1000, 1001}) {
      host::SetJobWorkerCount(workers);
      std::vector<int> partOf(size_t(items), -1);
      std::vector<int> runs(size_t(PartCount(items, partSize)), 0);
      RunInParts(items, partSize, [&](int part, int begin, int end) {
        ++runs[size_t(part)];
        for (int i = begin; i < end; ++i) partOf[size_t(i)] = partOf[size_t(i)] == -1 ? part : -2;
      });
      for (int i = 0; i < items; ++i)
        ASSERT_EQ(partOf[size_t(i)], i / partSize) << "item " << i << " of " << items << " on " << workers;
      for (int r : runs) EXPECT_EQ(r, 1);
    }
  host::SetJobWorkerCount(0);
}

// Parts that count unevenly (some nothing) learn the total of the parts before them, on one worker
// and on more workers than parts wait for.
TEST(WorkPartsTest, EachPartLearnsWhereItsOutputStarts) {
  const int partSize = 64, items = 64 * 40 + 5;
  const int parts = PartCount(items, partSize);
  auto countOf = [](int part) { return int64_t(part % 3 == 0 ? 0 : part * 7 + 1); };
  std::vector<int64_t> expected(size_t(parts), 0);
  for (int part = 1; part < parts; ++part) expected[size_t(part)] = expected[size_t(part) - 1] + countOf(part - 1);
  for (int workers : {1, 4, 12}) {
    host::SetJobWorkerCount(workers);
    for (int round = 0; round < 20; ++round) {
      PartStarts starts(parts);
      std::vector<int64_t> found(size_t(parts), -1);
      RunInParts(items, partSize,
                 [&](int part, int, int) { found[size_t(part)] = starts.Publish(part, countOf(part)); });
      ASSERT_EQ(found, expected) << workers << " workers, round " << round;
    }
  }
  host::SetJobWorkerCount(0);
}

TEST(WorkPartsTest, AFailingPartFailsTheCallAndABadPartSizeIsRefused) {
  for (int items : {50, 5000}) {
    EXPECT_THROW(RunInParts(items, 64,
                            [](int part, int, int) {
                              if (part == 0) throw std::runtime_error("part failed");
                            }),
                 std::runtime_error);
  }
  EXPECT_THROW(RunInParts(10, 0, [](int, int, int) {}), std::invalid_argument);
}

}  // namespace
}  // namespace crumble
