#include "tools/render/cartridge_output.h"

#include "formats/frame_stream.h"
#include "tools/render/render_tool.h"

namespace psgtune {
namespace {

// What a region's consoles run at: the chip's and the Z80's clock (the NTSC or PAL colour
// subcarrier's multiple) and the video frame rate.
struct RegionTiming {
  long clock_hz;
  int frame_rate;
  std::string_view name;
};
constexpr RegionTiming kNtsc{3'579'545, kNtscFrameRate, "NTSC"};
constexpr RegionTiming kPal{3'546'893, kPalFrameRate, "PAL"};

// The sound chip each machine carries: the SG-1000's discrete SN76489AN (the TI noise
// generator), the Master System's inside its video chip (Sega's noise generator).
struct MachineFacts {
  Machine machine;
  std::string_view option;  // as --machine names it
  std::string_view name;
  ChipVariant chip;
  std::string_view chip_option;  // as --chip names it
  std::string_view system;       // as a VGM file's tag names it
};
constexpr MachineFacts kMachines[] = {
    {Machine::kSg1000, "sg1000", "the SG-1000", ChipVariant::kTi, "ti", "Sega SG-1000"},
    {Machine::kMasterSystem, "sms", "the Master System", ChipVariant::kSega, "sega",
     "Sega Master System"},
};

const MachineFacts& FactsOf(Machine machine) {
  for (const MachineFacts& facts : kMachines) {
    if (facts.machine == machine) return facts;
  }
  return kMachines[0];
}

const RegionTiming& TimingOf(const RenderRequest& request) { return request.pal ? kPal : kNtsc; }

// Why not when --clock, --chip or --frame-rate, given, differ from what the machine has.
Status FitsTheMachine(const RenderRequest& request, const MachineFacts& facts) {
  const RegionTiming& timing = TimingOf(request);
  const std::string machine = std::string(facts.name) + " (" + std::string(timing.name) + ")";
  if (request.clock_given && request.chip.clock_hz != timing.clock_hz) {
    return Status::Usage("--clock " + std::to_string(request.chip.clock_hz) +
                         " contradicts --rom: " + machine + " runs its chip at " +
                         std::to_string(timing.clock_hz) + " Hz");
  }
  if (request.chip_given && request.chip.variant != facts.chip) {
    return Status::Usage("--chip contradicts --rom: " + machine + " has the chip of --chip " +
                         std::string(facts.chip_option));
  }
  if (request.frame_rate && *request.frame_rate != timing.frame_rate) {
    return Status::Usage("--frame-rate " + std::to_string(*request.frame_rate) +
                         " contradicts --rom: " + machine + " plays " +
                         std::to_string(timing.frame_rate) + " frames a second");
  }
  return Status();
}

}  // namespace

Status TakeMachine(RenderRequest& request, const std::string& value) {
  for (const MachineFacts& facts : kMachines) {
    if (value == facts.option) {
      request.machine = facts.machine;
      return Status();
    }
  }
  return Status::Usage("--machine needs sms (the Master System, Mark III) or sg1000, not " + value);
}

Status TakeRegion(RenderRequest& request, const std::string& value) {
  if (value != "ntsc" && value != "pal") {
    return Status::Usage(
        "--region needs ntsc (60 Hz, 3579545 Hz) or pal (50 Hz, 3546893 Hz), not " + value);
  }
  request.pal = value == "pal";
  request.region_given = true;
  return Status();
}

Status SetUpForMachine(RenderRequest& request) {
  if (request.files.rom.empty()) {
    if (request.machine) return Status::Usage("--machine names the machine of --rom: give --rom");
    if (request.region_given) return Status::Usage("--region is the region of --rom: give --rom");
    return Status();
  }
  const std::optional<Machine> named = MachineOfImageName(request.files.rom);
  if (request.machine && named && *request.machine != *named) {
    return Status::Usage("--machine " + std::string(FactsOf(*request.machine).option) +
                         " and the name " + request.files.rom + " (an image for " +
                         std::string(FactsOf(*named).name) + ") differ");
  }
  if (!request.machine) request.machine = named;
  if (!request.machine) {
    return Status::Usage("--rom " + request.files.rom +
                         ": name the machine with --machine sms|sg1000, or end the name in .sms "
                         "or .sg");
  }
  const MachineFacts& facts = FactsOf(*request.machine);
  if (Status fits = FitsTheMachine(request, facts); !fits.ok()) return fits;
  const RegionTiming& timing = TimingOf(request);
  request.chip.clock_hz = timing.clock_hz;
  request.chip.variant = facts.chip;
  request.chip.machine = std::string(facts.system);
  request.frame_rate = timing.frame_rate;
  return Status();
}

}  // namespace psgtune
