# usage: mixing_kernels.py CASES
# numpy forms of every formula, in float64; the scalars and arrays arrive in the kernel's
# argument order, the written arrays holding what they hold before the call.
from kernel_cases import f32, np, run
def toward(target, y, d):
    return (target - y) * d + y
def mix_two_ramp(s, a):
    ga, dga, gb, dgb = s
    i = np.arange(len(a[1]), dtype=np.float64)
    fa = (ga + i * dga).astype(np.float32).astype(np.float64)
    fb = (gb + i * dgb).astype(np.float32).astype(np.float64)
    return [fb * a[2] + fa * a[1]]
def cross_mix(s, a):
    p, q = f32(s[0]), f32(s[1])
    return [p * a[2] + q * a[3], q * a[2] + p * a[3]]
ops = {
    'CopyScaledToPair': lambda s, a: [a[2] * s[0]] * 2,
    'AddScaledToPair': lambda s, a: [a[0] + a[2] * s[0], a[1] + a[2] * s[0]],
    'CopyProductToPair': lambda s, a: [a[3] * a[2]] * 2,
    'AddProductToPair': lambda s, a: [a[0] + a[3] * a[2], a[1] + a[3] * a[2]],
    'MixTwo': lambda s, a: [a[2] * s[1] + a[1] * s[0]],
    'MixInto': lambda s, a: [a[1] * s[1] + a[0] * s[0]],
    'MixTwoVarying': lambda s, a: [a[4] * a[2] + a[3] * a[1]],
    'MixIntoVarying': lambda s, a: [a[3] * a[1] + a[2] * a[0]],
    'MixTwoRamp': mix_two_ramp,
    'CrossMix': cross_mix,
    'Interpolate': lambda s, a: [(a[2] - a[1]) * a[3] + a[1]],
    'EncodeMidSide': lambda s, a: [(a[3] + a[2]) * 0.5, (a[2] - a[3]) * 0.5],
    'DecodeMidSide': lambda s, a: [a[3] + a[2], a[2] - a[3]],
    'ModulateAddConstant': lambda s, a: [a[0] + s[0] * s[1]],
    'ModulateSubtractConstant': lambda s, a: [a[0] - s[0] * s[1]],
    'ModulateMaxConstant': lambda s, a: [toward(np.where(s[0] > a[0], s[0], a[0]), a[0], s[1])],
    'ModulateMinConstant': lambda s, a: [toward(np.where(s[0] < a[0], s[0], a[0]), a[0], s[1])],
    'ModulateMultiply': lambda s, a: [toward(a[1] * a[0], a[0], s[0])],
    'ModulateAdd': lambda s, a: [a[1] * s[0] + a[0]],
    'ModulateSubtract': lambda s, a: [a[0] - a[1] * s[0]],
    'ModulateMax': lambda s, a: [toward(np.where(a[1] > a[0], a[1], a[0]), a[0], s[0])],
    'ModulateMin': lambda s, a: [toward(np.where(a[1] < a[0], a[1], a[0]), a[0], s[0])],
}
run(ops)
