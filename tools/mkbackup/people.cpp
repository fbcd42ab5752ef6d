#include "tools/mkbackup/people.h"

#include <cstdio>
#include <set>

namespace qm::mkbackup {

namespace {

const std::vector<std::string> kFirst = {
    "Lena",        "Marcus",        "Olivia",    "Noah",       "Emma",        "Liam",
    "Sophia",      "Mason",         "Ava",       "Ethan",      "Mia",         "Lucas",
    "Chloe",       "Henry",         "Grace",     "Daniel",     "Nora",        "Samuel",
    "Hannah",      "Owen",          "Julia",     "Felix",      "Clara",       "Jonas",
    "Amara",       "Mateo",         "Priya",     "Ravi",       "Yuki",        "Kenji",
    "Ines",        "Tom\u00e1s",    "Zo\u00eb",  "Ren\u00e9e", "J\u00fcrgen", "Bj\u00f6rn",
    "\u0141ukasz", "Fran\u00e7ois", "Se\u00e1n", "Ana"};
const std::vector<std::string> kLast = {"Carter",
                                        "Nguyen",
                                        "Fischer",
                                        "Okafor",
                                        "Lindqvist",
                                        "Rossi",
                                        "Tanaka",
                                        "Garcia",
                                        "Novak",
                                        "Schmidt",
                                        "Brooks",
                                        "Patel",
                                        "Moreau",
                                        "Keller",
                                        "Walsh",
                                        "Hughes",
                                        "Silva",
                                        "Kowalski",
                                        "Bennett",
                                        "Dubois",
                                        "M\u00fcller",
                                        "G\u00f3mez",
                                        "\u00d6zt\u00fcrk",
                                        "Sj\u00f6berg",
                                        "Nakamura",
                                        "Reyes",
                                        "Fontaine",
                                        "Hart",
                                        "Ellis",
                                        "Quinn"};
const std::vector<std::string> kOrganizations = {
    "Northwind Bakery", "Blue Harbor Dental", "Riverside High School", "Acme Plumbing",
    "City Library",     "Sunrise Yoga",       "Caf\u00e9 Aurora",      "Hillside Clinic"};
const std::vector<std::string> kStreets = {"Maple Street", "Oak Avenue", "Lindenstra\u00dfe",
                                           "Harbor Road",  "Elm Court",  "Rue des Fleurs"};
const std::vector<std::string> kCities = {"Springfield", "Portland", "M\u00fcnchen",
                                          "Lyon",        "Madison",  "Kyoto"};
const std::vector<int> kAreas = {612, 651, 763, 952, 415, 212, 617, 503};

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string AsciiOnly(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (static_cast<unsigned char>(c) < 0x80 && c != ' ') out.push_back(c);
  }
  return out.empty() ? "x" : out;
}

Person Named(const std::string& first, const std::string& last, const std::string& organization,
             const std::string& email, const std::string& address, const std::string& url,
             const std::string& social, const std::string& note) {
  Person p;
  p.first = first, p.last = last, p.organization = organization, p.email = email;
  p.address = address, p.url = url, p.social = social, p.note = note;
  return p;
}

}  // namespace

std::string PhoneNumber::Spellings() const {
  // The device writes the number as shown, in E.164, without the plus, and in national form.
  return display + " " + e164 + " " + e164.substr(1) + " " + national + " ";
}

PhoneNumber UsNumber(int area, int exchange, int line) {
  char buf[64];
  PhoneNumber p;
  std::snprintf(buf, sizeof buf, "+1 (%03d) %03d-%04d", area, exchange, line);
  p.display = buf;
  std::snprintf(buf, sizeof buf, "+1%03d%03d%04d", area, exchange, line);
  p.e164 = buf;
  std::snprintf(buf, sizeof buf, "%03d%03d%04d", area, exchange, line);
  p.national = buf;
  return p;
}

PhoneNumber GermanMobile(int prefix, int64_t subscriber) {
  char buf[64];
  PhoneNumber p;
  std::snprintf(buf, sizeof buf, "+49 %d %lld", prefix, static_cast<long long>(subscriber));
  p.display = buf;
  std::snprintf(buf, sizeof buf, "+49%d%lld", prefix, static_cast<long long>(subscriber));
  p.e164 = buf;
  std::snprintf(buf, sizeof buf, "0%d%lld", prefix, static_cast<long long>(subscriber));
  p.national = buf;
  return p;
}

PhoneNumber StrangerNumber(Rng& rng) {
  return UsNumber(kAreas[rng.Below(kAreas.size())], static_cast<int>(rng.Between(200, 989)),
                  static_cast<int>(rng.Between(0, 9999)));
}

std::vector<Person> MakePeople(int count, Rng& rng) {
  std::vector<Person> people;
  std::set<std::string> numbers;
  auto jidOf = [](const PhoneNumber& n) { return n.e164.substr(1) + "@s.whatsapp.net"; };

  // Fixed people first.
  Person lena = Named("Lena", "Carter", "", "lena.carter@example.com",
                      "12 Maple Street, Springfield", "", "", "Sister");
  lena.phones = {UsNumber(612, 555, 147), UsNumber(612, 555, 198)};
  lena.whatsAppJid = jidOf(lena.phones[0]);
  Person juergen = Named("J\u00fcrgen", "M\u00fcller", "Caf\u00e9 Aurora", "juergen@example.de",
                         "Lindenstra\u00dfe 4, M\u00fcnchen", "http://aurora.example.de", "", "");
  juergen.phones = {GermanMobile(151, 23456789)};
  juergen.whatsAppJid = jidOf(juergen.phones[0]);
  Person fang = Named("\u82b3", "\u738b", "", "wang.fang@example.cn", "", "", "", "");
  fang.phones = {UsNumber(415, 555, 163)};
  fang.whatsAppJid = jidOf(fang.phones[0]);
  Person noName = Named("", "", "", "", "", "", "", "");
  noName.phones = {UsNumber(952, 555, 111)};
  Person noPhone =
      Named("Marcus", "Nguyen", "Blue Harbor Dental", "marcus@example.com", "", "", "", "");
  Person twice = Named("Olivia", "Rossi", "", "", "", "", "@oliviarossi", "");
  twice.phones = {UsNumber(503, 555, 172)};
  twice.whatsAppJid = jidOf(twice.phones[0]);
  people = {lena, juergen, fang, noName, noPhone, twice};
  for (const auto& p : people) {
    for (const auto& n : p.phones)
      numbers.insert(n.e164);
  }
  while (static_cast<int>(people.size()) < count) {
    Person p;
    p.first = rng.Pick(kFirst);
    p.last = rng.Pick(kLast);
    if (rng.Percent(20)) p.organization = rng.Pick(kOrganizations);
    if (rng.Percent(50))
      p.email = Lower(AsciiOnly(p.first)) + "." + Lower(AsciiOnly(p.last)) +
                std::to_string(rng.Below(100)) + "@example.com";
    if (rng.Percent(30)) {
      p.address =
          std::to_string(rng.Between(1, 250)) + " " + rng.Pick(kStreets) + ", " + rng.Pick(kCities);
    }
    if (rng.Percent(5)) p.url = "http://" + Lower(AsciiOnly(p.last)) + ".example.org";
    const int phones = rng.Percent(8) ? 0 : (rng.Percent(25) ? 2 : 1);
    for (int i = 0; i < phones; ++i) {
      PhoneNumber n = rng.Percent(15) ? GermanMobile(static_cast<int>(rng.Between(151, 179)),
                                                     rng.Between(1000000, 99999999))
                                      : StrangerNumber(rng);
      if (numbers.insert(n.e164).second) p.phones.push_back(n);
    }
    if (!p.phones.empty() && rng.Percent(40)) p.whatsAppJid = jidOf(p.phones[0]);
    people.push_back(std::move(p));
  }
  if (static_cast<int>(people.size()) > count) people.resize(static_cast<size_t>(count));
  return people;
}

std::vector<Person> MakeEraPeople(int count, Rng& rng) {
  std::vector<Person> people = MakePeople(count, rng);
  if (people.size() < 9) return people;
  Person priya = Named("Priya", "Patel", "", "priya.patel@example.com", "", "", "", "");
  priya.phones = {UsNumber(651, 339, 557), UsNumber(763, 339, 557)};
  priya.whatsAppJid = priya.phones[0].e164.substr(1) + "@s.whatsapp.net";
  Person blank = Named("", "", "", "", "", "", "", "");
  blank.phones = {UsNumber(763, 555, 120)};
  Person ravi =
      Named("Ravi", "Okafor", "Riverside High School", "ravi.okafor@example.com", "", "", "", "");
  ravi.phones = blank.phones;
  people[6] = priya;
  people[7] = blank;
  people[8] = ravi;
  std::set<std::string> fixed;
  for (size_t i = 0; i < 9; ++i) {
    for (const auto& n : people[i].phones)
      fixed.insert(n.e164);
  }
  for (size_t i = 9; i < people.size(); ++i) {
    auto& phones = people[i].phones;
    if (std::erase_if(phones, [&](const PhoneNumber& n) { return fixed.count(n.e164) > 0; }) == 0)
      continue;
    auto& jid = people[i].whatsAppJid;
    if (!jid.empty()) jid = phones.empty() ? "" : phones[0].e164.substr(1) + "@s.whatsapp.net";
  }
  return people;
}

}  // namespace qm::mkbackup
