#pragma once
// The pointer instrument: an analogue meter with a range, a unit, a linear or logarithmic
// characteristic, eight layouts and three colour styles. The block hands it the input value in
// every step; the element turns it into a pointer angle for its meter movement, which fills it.
#include <memory>
#include <string>

#include "panel/displays/Messwerk.h"
#include "panel/framework/FP_Element.h"

class TMeter : public TFP_Element {
public:
  static const TElementClass Row;
  // 160 x 96, range 0..100 mA, white style.
  TMeter();
  ~TMeter() override;

  // ---- fields, in declared order ----
  double MLinks = 0;
  double MRechts = 100;
  double MWert = 0;
  std::string MEinheit = "mA";
  TFarbStil FarbStil = weiss;
  uint8_t Characteristic = 0;  // 0 linear, 1 logarithmic up, 2 logarithmic down

  tmesswerk& Movement() { return *movement_; }
  const tmesswerk& Movement() const { return *movement_; }

  // The value, held in the range, as the pointer's target angle.
  void SetMWert(double x);
  double GetMWert() const { return MWert; }
  // The angle a value gives (after holding it in the range); the pointer's angle is kept
  // when the range is narrower than 1e-6.
  void SetMLinks(double x);
  void SetMRechts(double x);
  void SetMEinheit(const std::string& text);
  void SetCaption(const std::string& text);
  const std::string& GetCaption() const { return movement_->CaptionText.Text; }
  void SetMSkalenteile(int n);
  void SetMGrossStart(int n);
  void SetMGrossSchritt(int n);
  void SetMTraegheit(int n);
  void SetFarbStil(TFarbStil style);
  // Unit and limit texts of the movement from the fields.
  void UpdateTexts();

  // Limits as the movement's texts show them: general format, 15 significant digits.
  static std::string LimitText(double v);

  void SetBounds(int left, int top, int width, int height) override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<TMeter>& Fields();
  int EditProperties() override;
  void SetBisteTransparent(bool v) override;
  Extended AspectRatio() const override;
  void SetHintergrundFarbe(TColor c) override;

private:
  void AlignMovement();
  std::unique_ptr<tmesswerk> movement_;
};
