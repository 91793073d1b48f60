#include "batch/write_plan.h"

#include <algorithm>
#include <map>

namespace batch {

namespace {

// The word that most of the image holds (the lowest of equals).
std::uint16_t commonestWord(const std::vector<std::uint16_t>& image) {
  std::map<std::uint16_t, std::size_t> counts;
  for (const std::uint16_t word : image) ++counts[word];
  return std::max_element(counts.begin(), counts.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

// The word writes that leave image on a chip holding onChip.
std::vector<std::uint16_t> differingAddresses(const std::vector<std::uint16_t>& onChip,
                                              const std::vector<std::uint16_t>& image) {
  std::vector<std::uint16_t> addresses;
  for (std::size_t address = 0; address < image.size(); ++address)
    if (onChip[address] != image[address]) addresses.push_back(static_cast<std::uint16_t>(address));
  return addresses;
}

}  // namespace

WritePlan planWrite(const std::vector<std::uint16_t>& onChip, const std::vector<std::uint16_t>& image,
                    std::uint16_t erased, const WriteCosts& costs) {
  WritePlan wordByWord;
  wordByWord.addresses = differingAddresses(onChip, image);
  wordByWord.changedWords = wordByWord.addresses.size();
  if (wordByWord.empty()) return wordByWord;

  // ERAL when the image's commonest word is the erased one, else WRAL of it;
  // then the words that differ from it.
  WritePlan bulk;
  bulk.bulkValue = commonestWord(image);
  bulk.bulk = bulk.bulkValue == erased ? BulkStep::EraseAll : BulkStep::WriteAll;
  bulk.addresses = differingAddresses(std::vector<std::uint16_t>(image.size(), bulk.bulkValue), image);
  bulk.changedWords = wordByWord.changedWords;

  const auto cost = [&costs](const WritePlan& plan) {
    const std::uint64_t words = plan.addresses.size() * costs.writeCycleMicros;
    if (plan.bulk == BulkStep::None) return words;
    const std::uint64_t bulkCycles =
        plan.bulk == BulkStep::EraseAll ? costs.bulkCycles.eraseAll : costs.bulkCycles.writeAll;
    return costs.settleMicros + bulkCycles * costs.writeCycleMicros + words;
  };
  return cost(bulk) < cost(wordByWord) ? bulk : wordByWord;
}

WritePlan planEveryWord(const std::vector<std::uint16_t>& image) {
  WritePlan plan;
  for (std::size_t address = 0; address < image.size(); ++address)
    plan.addresses.push_back(static_cast<std::uint16_t>(address));
  plan.changedWords = image.size();
  return plan;
}

WritePlan planSelectedWords(const std::vector<std::uint16_t>& onChip, const std::vector<std::uint16_t>& image,
                            const AddressSelection& selected, bool everyWord) {
  WritePlan plan;
  for (std::size_t address = 0; address < image.size(); ++address)
    if (selected[address] && (everyWord || onChip[address] != image[address]))
      plan.addresses.push_back(static_cast<std::uint16_t>(address));
  plan.changedWords = plan.addresses.size();
  return plan;
}

}  // namespace batch
