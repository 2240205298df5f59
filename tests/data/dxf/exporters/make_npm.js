// Writes the drawings of four independent JavaScript writers once, by hand;
// the tests read the copies kept beside this script and never run it:
//
//   mkdir w && cd w && npm install makerjs@0.19.2 dxf-writer@1.18.4 \
//       @tarikjabiri/dxf@2.9.0 dxf-doc@0.1.6
//   node /path/to/make_npm.js OUT_DIR
//
// Each writer draws the same circles as arcs of a full turn from many
// starts (whole, fractional, negative, past a turn), nearly full arcs short
// of a turn by a known gap, slivers of that gap and, where it writes
// ellipses, whole ellipses and nearly whole ones. makerjs rounds each
// number to seven decimals and prints the shortest text; dxf-writer and
// @tarikjabiri/dxf print the shortest text of the double; dxf-doc prints
// toFixed(4) and whole numbers bare. OUT_DIR/<writer>.json lists, in file
// order of their kind, what was drawn: kind (ARC or ELLIPSE), "turn",
// "gap" or "sliver", the gap (degrees, or radians for an ellipse's
// parameters), the start and end handed to the writer, and the centre.
'use strict';
const fs = require('fs');
const path = require('path');

const out = process.argv[2];
if (!out) {
    console.error('usage: node make_npm.js OUT_DIR');
    process.exit(2);
}

// The packages installed in the folder the script is run from.
function need(name) {
    return require(require.resolve(name, {paths: [process.cwd()]}));
}

// A small generator of its own, so that the drawings are the same each run.
let seed = 20261219;
function random() {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
}

const arcStarts = [0, 90, -90, 45.5, 100, -270, -300, 359.9, 720.25];
for (let i = 0; i < 12; ++i)
    arcStarts.push(random() * 720 - 360);
const gaps = [0.5, 0.05, 0.01, 0.001];
const ellipseStarts = [0, 1, -3, 0.5, Math.PI / 2];
for (let i = 0; i < 6; ++i)
    ellipseStarts.push(random() * 14 - 7);
const ellipseGaps = [0.5, 0.01, 0.001];

// What each writer is asked to draw, in order: [kind, written, gap, start, end].
function cases(withEllipses) {
    const c = [];
    for (const a of arcStarts) {
        c.push(['ARC', 'turn', 0, a, a + 360]);
        for (const g of gaps) {
            c.push(['ARC', 'gap', g, a, a + 360 - g]);
            c.push(['ARC', 'sliver', g, a, a + g]);
        }
    }
    if (withEllipses) {
        for (const p of ellipseStarts) {
            c.push(['ELLIPSE', 'turn', 0, p, p + 2 * Math.PI]);
            for (const g of ellipseGaps)
                c.push(['ELLIPSE', 'gap', g, p, p + 2 * Math.PI - g]);
        }
    }
    return c;
}

// Centres on a grid, radii from 0.5 to 20 mm.
function place(i) {
    return {x: 50 * (i % 20), y: 50 * Math.floor(i / 20), r: 0.5 + random() * 19.5};
}

function record(name, list) {
    fs.writeFileSync(path.join(out, name + '.json'),
                     JSON.stringify(list.map(([kind, written, gap, start, end], i) =>
                         ({kind, written, gap, start, end, centre: [50 * (i % 20), 50 * Math.floor(i / 20)]}))));
}

function makerjs() {
    const m = need('makerjs');
    const model = {paths: {}, units: m.unitType.Millimeter};
    const list = cases(false);
    list.forEach(([, , , a, b], i) => {
        const p = place(i);
        model.paths['a' + i] = new m.paths.Arc([p.x, p.y], p.r, a, b);
    });
    fs.writeFileSync(path.join(out, 'makerjs.dxf'), m.exporter.toDXF(model, {units: m.unitType.Millimeter}));
    record('makerjs', list);
}

function dxfWriter() {
    const Drawing = need('dxf-writer');
    const d = new Drawing();
    d.setUnits('Millimeters');
    const list = cases(true);
    list.forEach(([kind, , , a, b], i) => {
        const p = place(i);
        if (kind === 'ARC')
            d.drawArc(p.x, p.y, p.r, a, b);
        else
            d.drawEllipse(p.x, p.y, p.r, 0, 0.5, a, b);
    });
    fs.writeFileSync(path.join(out, 'dxf-writer.dxf'), d.toDxfString());
    record('dxf-writer', list);
}

function tarikjabiri() {
    const {DxfWriter, point3d, Units} = need('@tarikjabiri/dxf');
    const w = new DxfWriter();
    w.setUnits(Units.Millimeters);
    const list = cases(true);
    list.forEach(([kind, , , a, b], i) => {
        const p = place(i);
        if (kind === 'ARC')
            w.addArc(point3d(p.x, p.y, 0), p.r, a, b);
        else
            w.addEllipse(point3d(p.x, p.y, 0), point3d(p.r, 0, 0), 0.5, a, b);
    });
    fs.writeFileSync(path.join(out, 'tarikjabiri-dxf.dxf'), w.stringify());
    record('tarikjabiri-dxf', list);
}

function dxfDoc() {
    const {DxfDocument} = need('dxf-doc');
    const {Arc, Ellipse} = need('dxf-doc/entities');
    const d = new DxfDocument();
    // Its ellipse takes its parameters in degrees.
    const list = cases(true).map(([kind, written, gap, a, b]) =>
        kind === 'ARC' ? [kind, written, gap, a, b] : [kind, written, gap, a * 180 / Math.PI, b * 180 / Math.PI]);
    const entities = list.map(([kind, , , a, b], i) => {
        const p = place(i);
        return kind === 'ARC' ? new Arc(d, p.x, p.y, p.r, a, b) : new Ellipse(d, p.x, p.y, p.r, 0, 0.5, a, b);
    });
    d.addEntities(...entities);
    fs.writeFileSync(path.join(out, 'dxf-doc.dxf'), d.dxf());
    // Recorded in the file's unit of an ellipse's parameters, radians.
    record('dxf-doc', list.map(([kind, written, gap, a, b]) =>
        kind === 'ARC' ? [kind, written, gap, a, b] : [kind, written, gap, a * Math.PI / 180, b * Math.PI / 180]));
}

// A small drawing of dxf-doc for the tool's report: whole ellipses from
// parameters 0, 1 and -3 (radians; the writer takes degrees), a circle as
// an ARC from 45.5 to 405.5 and an arc of 359.5 degrees.
function dxfDocSmall() {
    const {DxfDocument} = need('dxf-doc');
    const {Arc, Ellipse} = need('dxf-doc/entities');
    const d = new DxfDocument();
    const deg = 180 / Math.PI;
    d.addEntities(new Ellipse(d, 0, 0, 6, 0, 0.5, 0, 360), new Ellipse(d, 20, 0, 6, 0, 0.5, deg, deg + 360),
                  new Ellipse(d, 40, 0, 6, 0, 0.5, -3 * deg, -3 * deg + 360), new Arc(d, 0, 20, 5, 45.5, 405.5),
                  new Arc(d, 20, 20, 5, 100, 99.5));
    fs.writeFileSync(path.join(out, 'dxf-doc-small.dxf'), d.dxf());
}

makerjs();
dxfWriter();
tarikjabiri();
dxfDoc();
dxfDocSmall();
