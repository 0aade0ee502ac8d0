// Station roots: a machine program whose files clash with the console's runs on a data root of
// its own, <lab root>/stations/<program>, which stands for that machine's PC. The lab root's
// share table maps the station's share to the station root's c: drive, so the hub on the lab PC
// reaches the station's files as it would through a network share.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace prepare {

struct Station {
  const char* program;  // "kelvb"
  const char* share;    // the station's share as the lab's programs name it: "\\KELVB\C"
  // Writes the machine's own start data into the station root (files::Root() is the station
  // root while it runs); each file only when it is missing. Null: folders and catalogues only.
  bool (*startData)(std::vector<std::string>& added);
};

// Start data of the stations (tools/prepare/startdata_<program>.cpp).
bool AddKelvbStartData(std::vector<std::string>& added);
bool AddLundrStartData(std::vector<std::string>& added);
// The delivery-hole list and the current month's sample recipes of the production machine.
bool AddLundrOperationData(std::vector<std::string>& added);
bool AddLundrUsageStartData(std::vector<std::string>& added);
bool AddDorlStartData(std::vector<std::string>& added);
bool AddGantlStartData(std::vector<std::string>& added);
bool AddFerra2StartData(std::vector<std::string>& added);
// A production configuration store of `rows` rows of 20 characters (code page 950), blank but
// for the values given (row, text).
std::string ProductionStore(int rows, const std::vector<std::pair<int, std::string>>& values);

// Every station program of the suite.
const std::vector<Station>& Stations();

// The station root's folder below the lab root: "stations/<program>".
std::string StationFolder(const std::string& program);

}  // namespace prepare
