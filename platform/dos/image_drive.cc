// A drive served from a FAT image: the disk mounted when a call first needs
// it (again after a disk change or a child's run), sector faults raised as
// critical errors, and the walk of a path through its directories.
#include "platform/dos/dos.h"

namespace vxr::dos {

FatVolume* Dos::image_volume(uint8_t drive, uint8_t& code) {
  std::unique_ptr<ImageDrive>& slot = images_[drive];
  if (!slot) slot = std::make_unique<ImageDrive>();
  ImageDrive& d = *slot;
  const DosDriveRecord& r = table_.drive(drive);
  std::string_view root = table_.root(drive);
  if (d.mounted && d.gen == r.root_gen && d.path == root) return &d.vol;
  d.vol.unmount();
  d.mounted = false;
  d.path = std::string(root);
  d.gen = r.root_gen;
  if (!d.dev.open(d.path)) {
    code = CRIT_NOT_READY;
    return nullptr;
  }
  const DosMediaRecord& m = table_.media(drive);
  d.dev.set_bad_sectors(std::vector<uint32_t>(m.bad, m.bad + (m.bad_count < BAD_SECTORS_MAX ? m.bad_count : BAD_SECTORS_MAX)));
  d.dev.on_fault = [this, drive](uint8_t c, uint32_t sector, bool write) {
    const FatGeometry& g = images_[drive]->vol.geometry();
    uint8_t area = !images_[drive]->vol.mounted() || sector < g.reserved_sectors ? CRIT_AREA_DOS
                   : sector < g.first_root_sector                               ? CRIT_AREA_FAT
                   : sector < g.first_data_sector                               ? CRIT_AREA_DIRECTORY
                                                                                : CRIT_AREA_DATA;
    CritInfo ci;
    ci.ah = uint8_t(area | CRIT_ALLOW_FAIL | CRIT_ALLOW_RETRY | (write ? CRIT_WRITE : 0));
    ci.drive = drive;
    ci.code = c;
    ci.ext_error = uint16_t(0x13 + c);
    CritAnswer a = raise_critical(ci);
    if (a == CritAnswer::RETRY) return true;
    critical_outcome(a);
    return false;
  };
  SectorStatus s = d.vol.mount(d.dev);
  if (!s.ok()) {
    code = s.code;
    d.dev.close();
    return nullptr;
  }
  d.mounted = true;
  // A disk DOS has not seen yet gets a fresh parameter block; the same disk
  // mounted again (after a child ran) keeps its next-free word.
  DosMediaRecord& media = table_.media(drive);
  if (media.mounted_gen != uint16_t(r.root_gen + 1)) {
    media.mounted_gen = uint16_t(r.root_gen + 1);
    build_drive_parameters(drive, d.vol.geometry());
    set_next_free_hint(drive, 0);
  }
  return &d.vol;
}

Result<Dos::ImagePath> Dos::image_locate(const ParsedPath& p, bool wild_leaf) {
  ImagePath ip;
  FatVolume& vol = volume(p.drive);
  if (!ip.parent.load(vol, 0).ok()) return {image_fail(), {}};
  if (p.comps.empty()) {
    ip.root = true;
    return {ERR_NONE, std::move(ip)};
  }
  for (size_t i = 0; i + 1 < p.comps.size(); ++i) {
    FcbName f;
    if (!parse_component(p.comps[i], false, f)) return {ERR_PATH_NOT_FOUND, {}};
    int32_t at = ip.parent.find(f, false);
    if (at < 0) return {ERR_PATH_NOT_FOUND, {}};
    FatDirEntry e = ip.parent.get(uint32_t(at));
    if (!(e.attr() & ATTR_DIRECTORY) || !vol.valid_cluster(e.cluster())) return {ERR_PATH_NOT_FOUND, {}};
    if (!ip.parent.load(vol, e.cluster()).ok()) return {image_fail(), {}};
    if (!ip.dos_dir.empty()) ip.dos_dir += '\\';
    ip.dos_dir += fcb_to_display(f);
  }
  if (!parse_component(p.comps.back(), wild_leaf, ip.leaf)) return {ERR_FILE_NOT_FOUND, {}};
  if (!wild_leaf) {
    ip.index = ip.parent.find(ip.leaf, false);
    if (ip.index >= 0) ip.entry = ip.parent.get(uint32_t(ip.index));
  }
  return {ERR_NONE, std::move(ip)};
}

}  // namespace vxr::dos
