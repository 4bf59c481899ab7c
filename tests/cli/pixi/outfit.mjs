// An outfit as a game dresses the puppy from zarvel-cli render's JSON: the items' layers
// (--layer item with --outfit) and the figure's layer loaded by pixi.js's own Spritesheet
// parser, drawn in the order of the JSON's meta.outfits (the behind items, the figure, the
// others), equal in every pixel to the cell of --layer outfit of the same frame.
// Usage: node outfit.mjs ZARVEL_CLI ITEMFOLDER FIGUREFOLDER (the sample item and figure)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';

globalThis.navigator ??= { userAgent: 'node' };
let pixi;
try {
    pixi = await import('pixi.js');
} catch (error) {
    console.error(`pixi.js cannot be loaded (${error.message}): run "bash scripts/setup.sh test"`);
    process.exit(1);
}
const { Spritesheet, Texture, TextureSource } = pixi;

const [cli, item, figure] = process.argv.slice(2);
const work = mkdtempSync(join(tmpdir(), 'zarvel-pixi-outfit-'));

// A PNG file's pixels as RGBA bytes (the colour types and depths the program writes:
// palette of 1 to 8 bits with its alpha table, RGB and RGBA of 8 bits, not interlaced).
function readPng(path) {
    const bytes = readFileSync(path);
    let at = 8;
    let header;
    let palette = [];
    let alpha = [];
    const data = [];
    while (at < bytes.length) {
        const length = bytes.readUInt32BE(at);
        const type = bytes.toString('latin1', at + 4, at + 8);
        const body = bytes.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR')
            header = { w: body.readUInt32BE(0), h: body.readUInt32BE(4), depth: body[8], colour: body[9], interlace: body[12] };
        else if (type === 'PLTE')
            palette = Array.from({ length: length / 3 }, (_, k) => [body[3 * k], body[3 * k + 1], body[3 * k + 2]]);
        else if (type === 'tRNS')
            alpha = Array.from(body);
        else if (type === 'IDAT')
            data.push(body);
        at += 12 + length;
    }
    const { w, h, depth, colour } = header;
    assert.equal(header.interlace, 0, `${path} is interlaced`);
    const channels = { 0: 1, 2: 3, 3: 1, 6: 4 }[colour];
    assert.ok(channels && (colour === 3 || depth === 8), `${path}: colour type ${colour}, depth ${depth}`);
    const stride = Math.ceil((w * channels * depth) / 8);
    const step = Math.max(1, (channels * depth) / 8);
    const raw = inflateSync(Buffer.concat(data));
    const rows = Buffer.alloc(stride * h);
    for (let y = 0; y < h; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let x = 0; x < stride; ++x) {
            const a = x >= step ? rows[y * stride + x - step] : 0;
            const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
            const c = x >= step && y > 0 ? rows[(y - 1) * stride + x - step] : 0;
            const p = a + b - c;
            const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a
                : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
            const predicted = [0, a, b, (a + b) >> 1, paeth][filter];
            rows[y * stride + x] = (line[x] + predicted) & 0xff;
        }
    }
    const rgba = Buffer.alloc(w * h * 4);
    for (let y = 0; y < h; ++y) {
        for (let x = 0; x < w; ++x) {
            const o = (y * w + x) * 4;
            if (colour === 3) {
                const bit = x * depth;
                const index = (rows[y * stride + (bit >> 3)] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
                rgba.set([...palette[index], index < alpha.length ? alpha[index] : 255], o);
            } else if (colour === 6) {
                rgba.set(rows.subarray(y * stride + x * 4, y * stride + x * 4 + 4), o);
            } else if (colour === 2) {
                rgba.set([...rows.subarray(y * stride + x * 3, y * stride + x * 3 + 3), 255], o);
            } else {
                rgba.set([rows[y * stride + x], rows[y * stride + x], rows[y * stride + x], 255], o);
            }
        }
    }
    return { w, h, rgba };
}

// Renders into its own folder and loads the JSON with pixi.js: the textures and the pages'
// pixels (one page: no --max-size is given).
async function render(name, args) {
    const sheet = join(work, `${name}.png`);
    const json = join(work, `${name}.json`);
    execFileSync(cli, ['render', ...args, '--variant', 'both', '--background', 'transparent', '--trim',
        '--sheet', sheet, '--json', json], { stdio: 'inherit' });
    const data = JSON.parse(readFileSync(json, 'utf8'));
    const page = readPng(sheet);
    assert.deepEqual({ w: page.w, h: page.h }, data.meta.size, `${name}: meta.size`);
    const parsed = new Spritesheet(new Texture({ source: new TextureSource({ width: page.w, height: page.h }) }), data);
    return { data, textures: await parsed.parse(), page };
}

// Draws a texture as a sprite at the frame's origin does: its frame's pixels at its trim's
// place in the untrimmed 161 x 121 frame, over what is there.
function draw(canvas, texture, page) {
    assert.deepEqual([texture.orig.width, texture.orig.height], [161, 121]);
    const { x: fx, y: fy, width, height } = texture.frame;
    const { x: tx, y: ty } = texture.trim ?? { x: 0, y: 0 };
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            const from = ((fy + y) * page.w + fx + x) * 4;
            const to = ((ty + y) * 161 + tx + x) * 4;
            const a = page.rgba[from + 3] / 255;
            for (let k = 0; k < 3; ++k)
                canvas[to + k] = Math.round(page.rgba[from + k] * a + canvas[to + k] * (1 - a));
            canvas[to + 3] = Math.round(255 * (a + (canvas[to + 3] / 255) * (1 - a)));
        }
    }
}

// The cell of the dressed figure as the game composes it: the layers in `order`, those an
// item lacks (no key) left out.
function dress(order, layers, figureLayer, key) {
    const canvas = new Uint8ClampedArray(161 * 121 * 4);
    for (const entry of order) {
        if (entry === 'figure')
            draw(canvas, figureLayer.textures[`figure/${key}`], figureLayer.page);
        else if (layers.textures[`${entry}/${key}`])
            draw(canvas, layers.textures[`${entry}/${key}`], layers.page);
    }
    return canvas;
}

// The first pixel in which two cells differ, or null.
function firstDifference(a, b) {
    for (let k = 0; k < a.length; k += 4) {
        const sa = a[k + 3] === 0 ? '0' : Array.from(a.subarray(k, k + 4)).join(',');
        const sb = b[k + 3] === 0 ? '0' : Array.from(b.subarray(k, k + 4)).join(',');
        if (sa !== sb)
            return `pixel (${(k / 4) % 161}, ${Math.floor(k / 4 / 161)}): ${sa} against ${sb}`;
    }
    return null;
}

try {
    // A pack of four copies of the sample item, each moved (its anchors) so that they overlap
    // only in part; the scarf worn in a colourway; the hat lacks walk_3.
    const pack = join(work, 'pack');
    const items = ['cape', 'coat', 'scarf', 'hat'];
    items.forEach((name, k) => {
        const folder = join(pack, name);
        cpSync(item, folder, { recursive: true });
        const list = readFileSync(join(folder, 'liste.txt'), 'latin1')
            .replace(/CenterX: (-?\d+)/g, (_, v) => `CenterX: ${Number(v) + 7 * k - 10}`)
            .replace(/CenterY: (-?\d+)/g, (_, v) => `CenterY: ${Number(v) - 5 * k}`);
        writeFileSync(join(folder, 'liste.txt'), list, 'latin1');
    });
    unlinkSync(join(pack, 'hat', 'walk_3.bmp'));
    writeFileSync(join(pack, 'zarvel-pack.toml'), `figure = "${figure}"\n`
        + '[colourways.blue]\nitems = ["scarf"]\n"C83030" = "3366CC"\n'
        + '[outfits.winter]\nitems = ["cape", "coat", "scarf@blue", "hat"]\nbehind = ["cape"]\n');

    const layers = await render('layers', [pack, '--outfit', 'winter', '--layer', 'item']);
    const figureLayer = await render('figure', [join(pack, 'cape'), '--layer', 'puppy', '--prefix', 'figure']);
    const dressed = await render('dressed', [pack, '--outfit', 'winter', '--layer', 'outfit']);

    // The order comes from the JSON, as the README's game reads it.
    const [outfit] = layers.data.meta.outfits;
    assert.equal(outfit.name, 'winter');
    assert.deepEqual(outfit.items.map((i) => i.item), ['cape', 'coat', 'scarf@blue', 'hat']);
    const order = [...outfit.items.filter((i) => i.behind).map((i) => i.item), 'figure',
        ...outfit.items.filter((i) => !i.behind).map((i) => i.item)];
    assert.deepEqual(order, ['cape', 'figure', 'coat', 'scarf@blue', 'hat']);

    const keys = Object.keys(dressed.data.frames);
    assert.equal(keys.length, 24);
    assert.ok(!('hat/f/walk_3' in layers.data.frames) && 'winter/f/walk_3' in dressed.data.frames);
    let sensitive = 0;
    for (const key of keys) {
        const frame = key.slice('winter/'.length);
        const cell = new Uint8ClampedArray(161 * 121 * 4);
        draw(cell, dressed.textures[key], dressed.page);
        const difference = firstDifference(dress(order, layers, figureLayer, frame), cell);
        assert.equal(difference, null, `${frame}: the layers in the JSON's order against --layer outfit`);
        // The fixture shows the order: the items over the figure, or the same order reversed, differ.
        const wrong = [['figure', ...items.map((n) => (n === 'scarf' ? 'scarf@blue' : n))], [...order].reverse()];
        if (wrong.every((w) => firstDifference(dress(w, layers, figureLayer, frame), cell) !== null))
            ++sensitive;
    }
    assert.equal(sensitive, keys.length, 'in every frame a wrong order draws another picture');
    assert.deepEqual(Object.keys(dressed.data.animations).sort(), ['winter/f/sit', 'winter/f/walk', 'winter/m/sit', 'winter/m/walk']);
    console.log(`pixi.js: ${keys.length} frames of the outfit drawn from the JSON's order equal --layer outfit`);
} finally {
    rmSync(work, { recursive: true, force: true });
}
