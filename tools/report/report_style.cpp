// Colours are variables, so the dark scheme and print only change them; the
// charts' marks take theirs from classes, A blue and solid, B orange and dashed.
#include "report_style.h"

// Holds the style text that report_page both embeds and digests, so an edit here changes the
// policy along with it. Order matters in several places. The rules for data-changed marks weigh
// the same as the side rules, so they must stay below them, or a changed temp_lth circle would
// keep its side's outline. The print block comes last so that its light colours win over the dark
// scheme. Side B's bands use longer dashes than the risers and return lines, which keeps them
// apart without colour. The raw string ends at its css delimiter, which must not occur inside.
const char report_style[] = R"css(
:root { --bg: #ffffff; --fg: #1b1f24; --muted: #57606a; --grid: #d8dee4; --line: #d0d7de;
  --a: #0b5cad; --b: #c2410c; --changed: #fff3c4; --error: #b42318; --warning: #9a6700;
  --head: #f3f5f7; color-scheme: light dark; }
@media (prefers-color-scheme: dark) {
  :root { --bg: #0f1419; --fg: #e6edf3; --muted: #9aa6b2; --grid: #2d333b; --line: #3d444d;
    --a: #6cb6ff; --b: #ff9b5c; --changed: #4d3d0b; --error: #ff7b72; --warning: #e3b341;
    --head: #161b22; }
}
html { background: var(--bg); color: var(--fg); }
body { font: 14px/1.45 "DejaVu Sans", system-ui, sans-serif; margin: 0 auto; max-width: 1200px; padding: 16px 24px; }
h1 { font-size: 22px; margin: 8px 0; } h2 { font-size: 18px; border-bottom: 1px solid var(--line); padding-bottom: 4px; margin-top: 28px; }
h3 { font-size: 15px; margin: 18px 0 6px; }
code, .block td, .values td { font-family: "DejaVu Sans Mono", ui-monospace, monospace; font-size: 12px; }
a { color: var(--a); }
dl.head { display: grid; grid-template-columns: max-content 1fr; gap: 2px 16px; margin: 8px 0; }
dl.head dt { color: var(--muted); } dl.head dd { margin: 0; font-family: "DejaVu Sans Mono", monospace; overflow-wrap: anywhere; }
nav ul { display: flex; flex-wrap: wrap; gap: 4px 16px; list-style: none; padding: 0; }
table { border-collapse: collapse; margin: 6px 0; }
th, td { border: 1px solid var(--line); padding: 2px 6px; text-align: left; vertical-align: top; }
th { background: var(--head); font-weight: 600; }
caption { text-align: left; color: var(--muted); padding: 2px 0; }
td.changed { background: var(--changed); font-weight: 700; }
td.changed::after { content: " \2260"; }
tr.changed > th, tr.changed > td:first-child { background: var(--changed); }
tr.group th { background: transparent; border-left: 0; border-right: 0; padding-top: 14px; font-size: 14px; }
td.default { color: var(--muted); }
.block td:nth-child(3), .block td:nth-child(4) { overflow-wrap: anywhere; max-width: 420px; }
.findings li { margin: 6px 0; }
.severity { font-weight: 700; text-transform: uppercase; font-size: 12px; }
.error .severity { color: var(--error); } .warning .severity { color: var(--warning); }
.no-rows { font-style: italic; border: 1px dashed var(--line); padding: 10px; }
.legend { color: var(--muted); max-width: 720px; }
.chart-pair { display: flex; flex-wrap: wrap; gap: 16px; align-items: flex-start; }
figure { margin: 0; flex: 0 1 640px; min-width: 320px; }
.table-wrap { flex: 1 1 300px; overflow-x: auto; }
svg.chart { width: 100%; height: auto; display: block; }
.axis { stroke: var(--fg); fill: none; stroke-width: 1; }
.grid { stroke: var(--grid); fill: none; stroke-width: 1; }
.tick { fill: var(--muted); font: 11px "DejaVu Sans", sans-serif; }
.axis-name { fill: var(--fg); font: 12px "DejaVu Sans", sans-serif; }
.mark-label { fill: var(--muted); font: 10px "DejaVu Sans", sans-serif; }
.band { fill: none; stroke-width: 3; }
.riser, .return { fill: none; stroke-width: 1.2; stroke-dasharray: 3 3; opacity: 0.8; }
.side-a .band, .side-a .riser, .side-a .return { stroke: var(--a); }
.side-b .band, .side-b .riser, .side-b .return { stroke: var(--b); }
.side-b .band { stroke-dasharray: 8 4; }
.lth { fill: var(--bg); stroke-width: 1.5; }
.side-a .lth { stroke: var(--a); } .side-b .lth { stroke: var(--b); }
.side-a .hth, .side-a .back, .side-a .bar { fill: var(--a); }
.side-b .hth, .side-b .back, .side-b .bar { fill: var(--b); }
.cell { stroke: var(--grid); stroke-width: 0.5; }
.hth[data-changed], .lth[data-changed], .back[data-changed], .bar[data-changed] { stroke: var(--fg); stroke-width: 1.5; }
.band[data-changed] { stroke-width: 4.5; }
.cell[data-changed] { stroke: var(--b); stroke-width: 2; }
footer { color: var(--muted); margin-top: 32px; border-top: 1px solid var(--line); padding-top: 6px; }
@media print {
  :root { --bg: #ffffff; --fg: #000000; --muted: #333333; --grid: #cccccc; --line: #999999;
    --a: #0b4f94; --b: #b33a00; --changed: #ffeb99; --head: #eeeeee; }
  body { max-width: none; padding: 0; font-size: 11px; }
  nav { display: none; }
  section.chart-section, figure, tr { break-inside: avoid; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
}
)css";
